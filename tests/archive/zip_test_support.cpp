/*
 * Builds DEFLATE streams and ZIP archives in memory for the tests, and runs InflateMember on raw
 * streams. Streams come either from zlib or from BitWriter, which can also spell out block headers
 * bit by bit. BuildZip wraps member data in local headers, a directory and an end record, and
 * returns the offsets so that a test can patch single fields with Put16 and Put32.
 * UseAsBuiltInArchive and InflateRaw work through the globals BuiltInArchive and ZipExtraction, so
 * a later call replaces what an earlier one installed.
 */
#include "zip_test_support.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/built_in_archive.h"
#include "archive/inflate.h"
#include "archive/zip_reader.h"

// Negative window bits make zlib write a bare DEFLATE stream without header or checksum, which is
// the form a ZIP member holds. Because deflateBound sizes the output, one deflate call with
// Z_FINISH can reach the end of the stream.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool ZlibInflate(const Bytes& stream, size_t expectedSize, Bytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    // The spare byte lets a stream that decodes to one byte too many show up as a larger out, and
    // gives zlib a valid output pointer when expectedSize is 0. Longer output runs out of room and
    // returns false.
    out.assign(expectedSize + 1, 0);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

uint32_t ZlibCrc(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// Between calls count_ stays in 0-7 and buffer_ holds that many pending low bits. Bits(1, 1) then
// Bits(2, 2) leaves 101 binary, 5, with three bits pending.
void BitWriter::Bits(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        buffer_ |= ((value >> i) & 1) << count_;
        if (++count_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(buffer_));
            buffer_ = count_ = 0;
        }
    }
}
// Huffman codes go out from their top bit, the reverse of Bits. Code(6, 3) sends 1, 1, 0, which
// lands in an empty buffer as 3.
void BitWriter::Code(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;)
        Bits((code >> i) & 1, 1);
}
void BitWriter::AlignToByte() {
    if (count_) Bits(0, 8 - count_);
}
// Appends behind the finished bytes and leaves buffer_ alone, so bits still pending would come out
// after the raw bytes; hence the need to align first.
void BitWriter::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}
Bytes BitWriter::Finish() {
    AlignToByte();
    return bytes_;
}

// Lengths must be at most 15, and a length of 0 leaves the symbol's code at 0. For lengths 2, 1,
// 3, 3 the first codes are 0, 2 and 6 for one, two and three bits, so the symbols get 10, 0, 110
// and 111 in binary.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    uint32_t count[16] = {}, next[16] = {};
    for (uint8_t l : lengths)
        if (l) ++count[l];
    for (unsigned bits = 1, code = 0; bits < 16; ++bits)
        next[bits] = code = (code + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

void WriteDynamicHeader(BitWriter& w, bool last, int litCount, int distCount,
                        const std::vector<CodeLengthItem>& items) {
    w.Bits(last, 1);
    w.Bits(2, 2);
    // Counts are stored less their minimum: 257 literal/length codes are written as 0 and 288 as
    // 31, the most that five bits hold.
    w.Bits(static_cast<uint32_t>(litCount - 257), 5);
    w.Bits(static_cast<uint32_t>(distCount - 1), 5);
    w.Bits(15, 4); // all 19 code-length lengths
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // 13 codes of 4 bits and 6 of 5 bits fill the code space exactly: 13/16 + 6/32 = 1. A decoder
    // therefore can't reject the code-length code itself, and malformed items reach the later
    // checks.
    std::vector<uint8_t> lengths(19, 4);
    std::fill(lengths.begin() + 13, lengths.end(), 5);
    for (int symbol : kOrder)
        w.Bits(lengths[symbol], 3);
    const std::vector<uint32_t> codes = CanonicalCodes(lengths);
    for (const CodeLengthItem& item : items) {
        w.Code(codes[item.symbol], lengths[item.symbol]);
        if (item.symbol == 16) w.Bits(item.extra, 2);
        if (item.symbol == 17) w.Bits(item.extra, 3);
        if (item.symbol == 18) w.Bits(item.extra, 7);
    }
}

// One item per length, without the repeat symbols 16-18; a length is its own symbol as long as it
// is at most 15.
std::vector<CodeLengthItem> PlainItems(const std::vector<uint8_t>& lengths) {
    std::vector<CodeLengthItem> items;
    for (uint8_t l : lengths)
        items.push_back({l});
    return items;
}

std::vector<uint8_t> FixedLitLengths() {
    std::vector<uint8_t> l(288, 8);
    std::fill(l.begin() + 144, l.begin() + 256, 9);
    std::fill(l.begin() + 256, l.begin() + 280, 7);
    return l;
}

// The destination is filled with zeros first, so bytes that InflateMember leaves unwritten read as
// 0 in out. The failing result is returned rather than checked here, which lets tests feed bad
// streams.
uint32_t InflateRaw(const Bytes& stream, uint32_t capacity, uint32_t expectedCrc, Bytes& out) {
    UseAsBuiltInArchive(stream);
    out.assign(capacity, 0);
    ZipArchiveSourceRecord* source = ZipFileOpen(nullptr, "rb");
    EXPECT_EQ(ZipAllocBuffer(), 0);
    ZipExtraction.Destination = out.data();
    ZipExtraction.Capacity = capacity;
    ZipExtraction.ExpectedCrc = expectedCrc;
    const uint32_t result = InflateMember();
    ZipFileClose(source);
    ZipFreeBuffer();
    return result;
}

// Little-endian, as ZIP fields are. The at() calls throw when the field would pass the end, so a
// patch can't grow the archive.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

BuiltZip BuildZip(const std::vector<ZipMember>& members, const std::string& comment) {
    BuiltZip zip;
    Bytes& b = zip.bytes;
    // Appends a zeroed record and returns its offset, not a pointer, since later growth of b may
    // move the bytes. Fields that are not set afterwards, such as times and extra lengths, stay 0.
    auto header = [&b](size_t size) {
        const size_t at = b.size();
        b.resize(at + size, 0);
        return at;
    };
    std::vector<Bytes> stored;
    for (const ZipMember& m : members) {
        stored.push_back(m.method == 8 ? ZlibDeflate(m.data, 9, Z_DEFAULT_STRATEGY) : m.data);
        // Refers into stored, whose next push_back may move the elements, so it is used within
        // this round only. The directory loop indexes stored again for the compressed sizes.
        const Bytes& data = stored.back();
        const size_t at = header(30);
        zip.localOffsets.push_back(static_cast<uint32_t>(at));
        Put32(b, at, 0x04034B50);
        Put16(b, at + 4, 20);
        Put16(b, at + 6, static_cast<uint16_t>(m.flags | (m.descriptor ? 8 : 0)));
        Put16(b, at + 8, static_cast<uint16_t>(m.method));
        if (!m.descriptor) {
            Put32(b, at + 14, ZlibCrc(m.data));
            Put32(b, at + 18, static_cast<uint32_t>(data.size()));
            Put32(b, at + 22, static_cast<uint32_t>(m.data.size()));
        }
        Put16(b, at + 26, static_cast<uint16_t>(m.name.size()));
        b.insert(b.end(), m.name.begin(), m.name.end());
        b.insert(b.end(), data.begin(), data.end());
        if (m.descriptor) {
            const size_t d = header(16);
            Put32(b, d, 0x08074B50);
            Put32(b, d + 4, ZlibCrc(m.data));
            Put32(b, d + 8, static_cast<uint32_t>(data.size()));
            Put32(b, d + 12, static_cast<uint32_t>(m.data.size()));
        }
    }
    // One stored member named "a" with 5 bytes takes 30 + 1 + 5 = 36 bytes, so the directory
    // starts at 36 and, at 46 + 1 bytes, ends at 83, where the end record begins.
    const size_t dir = b.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        const size_t at = header(46);
        zip.dirEntries.push_back(static_cast<uint32_t>(at));
        Put32(b, at, 0x02014B50);
        Put16(b, at + 4, 20);
        Put16(b, at + 6, 20);
        Put16(b, at + 8, static_cast<uint16_t>(m.flags | (m.descriptor ? 8 : 0)));
        Put16(b, at + 10, static_cast<uint16_t>(m.method));
        Put32(b, at + 16, ZlibCrc(m.data));
        Put32(b, at + 20, static_cast<uint32_t>(stored[i].size()));
        Put32(b, at + 24, static_cast<uint32_t>(m.data.size()));
        Put16(b, at + 28, static_cast<uint16_t>(m.name.size()));
        Put32(b, at + 42, zip.localOffsets[i]);
        b.insert(b.end(), m.name.begin(), m.name.end());
    }
    const size_t end = header(22);
    zip.endRecord = static_cast<uint32_t>(end);
    Put32(b, end, 0x06054B50);
    Put16(b, end + 8, static_cast<uint16_t>(members.size()));
    Put16(b, end + 10, static_cast<uint16_t>(members.size()));
    Put32(b, end + 12, static_cast<uint32_t>(end - dir));
    Put32(b, end + 16, static_cast<uint32_t>(dir));
    Put16(b, end + 20, static_cast<uint16_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return zip;
}

void UseAsBuiltInArchive(const Bytes& bytes) {
    static Bytes kept;
    // Assignment can move the vector's storage, so Data and Length are set again after it.
    kept = bytes;
    BuiltInArchive.Data = kept.data();
    BuiltInArchive.Length = static_cast<uint32_t>(kept.size());
}

// Test processes run in parallel: each keeps its files apart.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "talo_zip_" + std::to_string(getpid()) + "_" + name;
}

std::string WriteTempArchive(const std::string& name, const Bytes& bytes) {
    const std::string path = TempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

Bytes Pattern(size_t size, uint32_t seed, bool compressible) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        // The sequence depends on seed alone, so a failing case repeats exactly. Bytes are taken
        // from the upper bits because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        // Compressible data: words from a small alphabet with repeats near and far.
        b[i] = compressible ? static_cast<uint8_t>("talo emulator zip "[(x >> 16) % 18])
                            : static_cast<uint8_t>(x >> 24);
        // From offset 1000 on, about one byte in seven is copied from 101 to 1000 bytes back.
        if (compressible && i >= 1000 && (x >> 8) % 7 == 0) b[i] = b[i - 1000 + (x >> 20) % 900];
    }
    return b;
}
