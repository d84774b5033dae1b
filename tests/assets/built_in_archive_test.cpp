// The stored archive: each member extracts through the ZIP reader at its size and holds what its users
// expect, and the generator makes the same archive on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/built_in_archive.h"
#include "archive/zip_reader.h"

namespace {

struct Member {
    const char* name;
    uint32_t size;
};
// The sizes are uncompressed ones and are repeated as literals in the tests below, so a changed
// asset needs both updated.
const Member kMembers[] = {
    {"CDTray.raw", 3360}, {"TALO.WAV", 16506}, {"STATIC_8.raw", 32640}, {"gg_nor.all", 77056}};

using Block = std::unique_ptr<uint8_t, decltype(&std::free)>;
Block Load(const char* name) {
    return Block(ZipLoadEntry(name, nullptr), &std::free);
}

// Builds the value byte by byte, so p needs no alignment. The top byte is widened to unsigned
// first, as shifting 128 or more by 24 would run into the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Asks for the size, extracts into a caller's buffer and loads into an allocated block, then
// compares the two copies, so the three entry points have to agree on each member.
TEST(BuiltInArchive, EveryMemberExtractsAtItsSize) {
    ASSERT_NE(BuiltInArchive.Data, nullptr);
    for (const Member& m : kMembers) {
        EXPECT_EQ(ZipEntrySize(m.name, nullptr), m.size) << m.name;
        std::vector<uint8_t> into(m.size);
        EXPECT_EQ(ZipExtractInto(m.name, nullptr, into.data(), m.size), static_cast<int>(m.size)) << m.name;
        Block block = Load(m.name);
        ASSERT_NE(block, nullptr) << m.name;
        EXPECT_EQ(0, std::memcmp(block.get(), into.data(), m.size)) << m.name;
    }
    // The idle picture asks for the noise in capitals.
    EXPECT_EQ(ZipEntrySize("STATIC_8.RAW", nullptr), 32640u);
}

TEST(BuiltInArchive, MembersHoldWhatTheirUsersRead) {
    const Block tray = Load("CDTray.raw");
    const Block wav = Load("TALO.WAV");
    const Block noise = Load("STATIC_8.raw");
    const Block border = Load("gg_nor.all");
    ASSERT_TRUE(tray && wav && noise && border);

    int levels[32] = {};
    for (int i = 0; i < 3360; ++i) {
        // Must stop the test rather than only report, because the value indexes levels on the next
        // line.
        ASSERT_LT(tray.get()[i], 32);
        ++levels[tray.get()[i]];
    }
    EXPECT_GT(std::count_if(std::begin(levels), std::end(levels), [](int n) { return n > 0; }), 8);

    const uint8_t* w = wav.get();
    EXPECT_EQ(0, std::memcmp(w, "RIFF", 4));
    // The RIFF size leaves out its own 8-byte chunk header, and the data size further down leaves
    // out all 44 header bytes: 16506 - 44 = 16462 samples.
    EXPECT_EQ(Le32(w + 4), 16506u - 8);
    EXPECT_EQ(0, std::memcmp(w + 8, "WAVEfmt ", 8));
    EXPECT_EQ(Le32(w + 16), 16u);
    // One read covers two 16-bit fields, the format in the low half and the channel count in the
    // high half. The check of block size and bit depth works the same way.
    EXPECT_EQ(Le32(w + 20), 1u | 1u << 16); // PCM, mono
    EXPECT_EQ(Le32(w + 24), 11025u);        // samples and bytes per second
    EXPECT_EQ(Le32(w + 28), 11025u);
    EXPECT_EQ(Le32(w + 32), 1u | 8u << 16); // one byte per sample, 8 bits
    EXPECT_EQ(0, std::memcmp(w + 36, "data", 4));
    EXPECT_EQ(Le32(w + 40), 16506u - 44);
    // Samples of 8 bits are unsigned in WAV, so the midpoint 128 is silence, not 0.
    EXPECT_EQ(w[16505], 128); // it ends in silence

    int histogram[256] = {};
    for (int i = 0; i < 32640; ++i)
        ++histogram[noise.get()[i]];
    // An even spread would give 32640 / 256 = 127.5 bytes per value; the bound of 40 leaves room
    // for chance.
    for (int v = 0; v < 256; ++v)
        ASSERT_GT(histogram[v], 40) << v; // every level, roughly evenly

    const uint8_t* g = border.get();
    // 96 bytes are 32 colours of three bytes, which matches the pixel limit of 32 below. Pixels
    // start at 0x100 and fill 320 x 240 = 76800 bytes, up to 77056.
    EXPECT_EQ(0, std::memcmp(g, g + 0x80, 96)); // the palette's copy
    for (int i = 0x60; i < 0x80; ++i)
        ASSERT_EQ(g[i] | g[i + 0x80], 0);
    for (int i = 0x100; i < 77056; ++i)
        ASSERT_LT(g[i], 32) << i;
    // The console's window (columns 80-239, rows 48-191) is one colour, black.
    const uint8_t window = g[0x100 + 48 * 320 + 80];
    EXPECT_EQ(g[0x80 + 3 * window] | g[0x81 + 3 * window] | g[0x82 + 3 * window], 0);
    for (int y = 48; y < 192; ++y)
        for (int x = 80; x < 240; ++x)
            ASSERT_EQ(g[0x100 + y * 320 + x], window);
    // The row just above differs, so the black area really begins at row 48.
    EXPECT_NE(g[0x100 + 47 * 320 + 80], window);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BuiltInArchive, GeneratorIsDeterministic) {
    const std::string path = testing::TempDir() + "archive_again_" + std::to_string(getpid()) + ".inc";
    ASSERT_EQ(std::system((std::string("\"") + TALO_ASSET_GENERATOR + "\" \"" + path + "\"").c_str()), 0);
    const std::string again = ReadFile(path);
    // ReadFile returns an empty string for a file it can't open, so without this check two
    // unreadable files would compare equal.
    EXPECT_FALSE(again.empty());
    EXPECT_EQ(again, ReadFile(TALO_ARCHIVE_BYTES));
    std::remove(path.c_str());
}

} // namespace
