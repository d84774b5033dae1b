// talo_fuzz_seeds FOLDER: writes the seed corpus of every fuzz target, one folder per target, from small
// valid files made here: DEFLATE streams from zlib, archives, cartridges of our own, states saved from
// them, battery-RAM files, ".pat" files, the default "Talo.ini", CUE sheets, disc images and the replies
// of a well-behaved drive.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

#include "common/shared_state.h"
#include "host/config_file.h"
#include "host/settings.h"
#include "media/gen_state_file.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

namespace {

using Bytes = std::vector<uint8_t>;
std::string root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path folder = std::filesystem::path(root) / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Cat(uint8_t first, const Bytes& rest) {
    Bytes b{first};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes Pattern(size_t size, uint32_t seed, bool compressible) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] =
            compressible ? static_cast<uint8_t>("TALO talo "[(x >> 16) % 10]) : static_cast<uint8_t>(x >> 16);
    }
    return b;
}

Bytes Deflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void Le(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A one-disk archive of the members, each stored (level 0) or deflated.
Bytes Zip(const std::vector<std::pair<std::string, Bytes>>& members, bool deflate) {
    Bytes out, dir;
    for (const auto& [name, data] : members) {
        const Bytes packed = deflate ? Deflate(data, 9, Z_DEFAULT_STRATEGY) : data;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint16_t method = deflate ? 8 : 0;
        Le(out, 0x04034B50, 4);
        Le(out, 20, 2), Le(out, 0, 2), Le(out, method, 2), Le(out, 0, 4);
        Le(out, crc, 4), Le(out, static_cast<uint32_t>(packed.size()), 4),
            Le(out, static_cast<uint32_t>(data.size()), 4);
        Le(out, static_cast<uint32_t>(name.size()), 2), Le(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), packed.begin(), packed.end());
        Le(dir, 0x02014B50, 4);
        Le(dir, 20, 2), Le(dir, 20, 2), Le(dir, 0, 2), Le(dir, method, 2), Le(dir, 0, 4);
        Le(dir, crc, 4), Le(dir, static_cast<uint32_t>(packed.size()), 4),
            Le(dir, static_cast<uint32_t>(data.size()), 4);
        Le(dir, static_cast<uint32_t>(name.size()), 2), Le(dir, 0, 2), Le(dir, 0, 2), Le(dir, 0, 2),
            Le(dir, 0, 2);
        Le(dir, 0, 4), Le(dir, offset, 4);
        dir.insert(dir.end(), name.begin(), name.end());
    }
    const uint32_t dirOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), dir.begin(), dir.end());
    Le(out, 0x06054B50, 4);
    Le(out, 0, 2), Le(out, 0, 2);
    Le(out, static_cast<uint32_t>(members.size()), 2), Le(out, static_cast<uint32_t>(members.size()), 2);
    Le(out, static_cast<uint32_t>(dir.size()), 4), Le(out, dirOffset, 4), Le(out, 0, 2);
    return out;
}

Bytes Interleave(const Bytes& raw) {
    Bytes out(512 + raw.size(), 0);
    for (size_t block = 0; block < raw.size(); block += 16384)
        for (size_t i = 0; i < 8192; ++i) {
            out[512 + block + 8192 + i] = raw[block + 2 * i];
            out[512 + block + i] = raw[block + 2 * i + 1];
        }
    return out;
}

void Inflate() {
    const Bytes plain = Pattern(3000, 1, true), noise = Pattern(700, 2, false);
    Seed("inflate", "empty", Deflate({}, 6, Z_DEFAULT_STRATEGY));
    Seed("inflate", "stored", Deflate(noise, 0, Z_DEFAULT_STRATEGY));
    Seed("inflate", "fixed", Deflate(plain, 6, Z_FIXED));
    Seed("inflate", "dynamic", Deflate(plain, 9, Z_DEFAULT_STRATEGY));
    Seed("inflate", "huffman_only", Deflate(noise, 6, Z_HUFFMAN_ONLY));
    Seed("inflate", "rle", Deflate(Bytes(5000, 0x41), 6, Z_RLE));
    Seed("inflate", "long_window", Deflate(Pattern(70000, 3, true), 9, Z_DEFAULT_STRATEGY));
}

void Archives() {
    Seed("zip", "stored",
         Zip({{"game.bin", Pattern(600, 4, false)}, {"readme.txt", Text("hello\n")}}, false));
    Seed("zip", "deflated",
         Zip({{"dir/game.smd", Pattern(2000, 5, true)}, {"x.sms", Pattern(300, 6, true)}}, true));
    Seed("zip", "empty", Zip({}, false));
}

void Cartridges() {
    const Bytes genesis = FuzzGenesisCartridge(0x4000);
    Seed("rom_genesis", "raw", Cat(0, genesis));
    Seed("rom_genesis", "smd", Cat(1, Interleave(genesis)));
    Seed("rom_genesis", "zip", Cat(2, Zip({{"game.bin", genesis}}, true)));
    const Bytes sms = FuzzSmsCartridge();
    Seed("rom_sms", "sms", Cat(0, sms));
    Seed("rom_sms", "gg", Cat(1, sms));
    Bytes headed(512, 0);
    headed.insert(headed.end(), sms.begin(), sms.end());
    Seed("rom_sms", "sms_header", Cat(0, headed));
    Seed("rom_sms", "zip", Cat(4, Zip({{"game.sms", sms}}, true)));
}

void BatteryRamFiles() {
    Seed("battery_ram", "srm", Cat(0, Pattern(8192, 7, false)));
    Seed("battery_ram", "ssm", Cat(1, Pattern(8192, 8, true)));
    Seed("battery_ram", "brm", Cat(2, Pattern(8192, 9, true)));
    Seed("battery_ram", "ram_cart", Cat(3, Pattern(16384, 10, true)));
}

void States() {
    FuzzGenesisStart(FuzzGenesisCartridge());
    FuzzGenesisRunFrames(3);
    Bytes gst(kGenStateFileSize);
    if (StateEncodeGenesis(gst.data())) Seed("gen_state", "running", gst);

    const Bytes sms = FuzzSmsCartridge();
    SmsCurrentModel = SmsModel::MasterSystem;
    CurrentMachine = MachineKind::MasterSystem;
    if (!SmsInit(0, 2, false)) return;
    std::memset(RomImage, 0, kRomWindowSize);
    std::memcpy(RomImage, sms.data(), sms.size());
    RomSize = static_cast<uint32_t>(sms.size());
    FuzzSmsStart(0);
    FuzzSmsRunFrames(3);
    Seed("sms_state", "running", StateEncodeSms());
    SmsFreeMemories();
}

void Texts() {
    Seed("patch", "codes",
         Text("000200:4E71\tno operation\n000204:4E75\treturn\n"
              "0003FE : 1234\nRFAA-A6VR\tgame genie\nAB12-CD34\n"));
    Seed("patch", "crlf", Text("00F000:FFFF\tlast\r\n000000:0000\r\n"));
    ConfigSetDefaults();
    const std::string ini = root + "/Talo.ini";
    std::snprintf(ConfigPath, sizeof ConfigPath, "%s", ini.c_str());
    ConfigSave();
    std::ifstream in(ini, std::ios::binary);
    Seed("config", "defaults", Bytes((std::istreambuf_iterator<char>(in)), {}));
    std::filesystem::remove(ini);
    Seed("config", "some_keys", Text("[Talo]\nFrameRate=50\nCDReadAhead=3\nSRMFiles=/tmp\nKey1Up=200\n"));

    Seed("cue", "one_track",
         Text("FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"));
    Seed("cue", "audio",
         Text("REM a sheet\nFILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:10\n"
              "FILE \"audio.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n"));
}

void Discs() {
    Bytes iso(2048 * 4, 0);
    std::memcpy(iso.data(), "SEGADISCSYSTEM  ", 16);
    std::memcpy(iso.data() + 0x100, "SEGA MEGA DRIVE ", 16);
    std::memset(iso.data() + 0x150, ' ', 48);
    std::memcpy(iso.data() + 0x150, "FUZZ DISC", 9);
    iso[0x20B] = 0x64;
    Seed("disc_image", "iso", Cat(0, iso));
    Bytes raw(2352 * 4, 0);
    for (int s = 0; s < 4; ++s)
        std::memcpy(raw.data() + 2352 * s + 16, iso.data() + 2048 * s, 2048);
    Seed("disc_image", "raw", Cat(1, raw));

    // One adapter, read-ahead 4; INQUIRY answered by a CD-ROM at target 0 and by nothing elsewhere;
    // TEST UNIT READY, a two-track TOC, then sectors.
    Bytes drive{0, 2};
    Bytes inquiry(48, 0);
    inquiry[0] = 5;
    std::memcpy(inquiry.data() + 8, "TALO    FAKE CDROM      1.0 ", 28);
    drive.push_back(0), drive.push_back(3), drive.insert(drive.end(), inquiry.begin(), inquiry.end());
    for (int t = 1; t < 7; ++t)
        drive.push_back(7), drive.push_back(0);
    drive.push_back(0);                                    // unit ready
    const uint8_t toc[] = {0, 26,   1,    2,               // length, first and last track
                           0, 0x14, 1,    0, 0, 0,  2, 0,  // track 1, data, 00:02:00
                           0, 0x10, 2,    0, 0, 10, 2, 0,  // track 2, audio
                           0, 0x10, 0xAA, 0, 0, 20, 0, 0}; // lead-out
    drive.push_back(0), drive.push_back(2), drive.insert(drive.end(), toc, toc + sizeof toc);
    for (int s = 0; s < 6; ++s) {
        Bytes sector(2352, static_cast<uint8_t>(s));
        if (s == 0) std::memcpy(sector.data() + 16, iso.data(), 2048);
        drive.push_back(0), drive.push_back(147), drive.insert(drive.end(), sector.begin(), sector.end());
    }
    Seed("drive", "two_tracks", drive);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talo_fuzz_seeds FOLDER\n");
        return 2;
    }
    root = argv[1];
    std::filesystem::create_directories(root);
    FuzzQuietHost();
    Inflate();
    Archives();
    Cartridges();
    BatteryRamFiles();
    States();
    Texts();
    Discs();
    return 0;
}
