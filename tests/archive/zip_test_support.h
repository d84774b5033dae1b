// tests/archive/zip_test_support.h: DEFLATE streams and ZIP archives made in the tests, and the two
// ways of running our reader on them: the stored-archive (memory) source and a temporary file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// zlib as the oracle: raw DEFLATE at a level and strategy, and its own decoding of a raw stream.
Bytes ZlibDeflate(const Bytes& data, int level, int strategy);
bool ZlibInflate(const Bytes& stream, size_t expectedSize, Bytes& out);
uint32_t ZlibCrc(const Bytes& data);

// Writes DEFLATE bit fields, least significant bit first, and Huffman codes first bit first.
class BitWriter {
  public:
    void Bits(uint32_t value, unsigned count);
    void Code(uint32_t code, unsigned length);
    void AlignToByte();
    void Raw(const Bytes& bytes); // whole bytes, after AlignToByte
    Bytes Finish();               // pads the last byte with zeros

  private:
    Bytes bytes_;
    uint32_t buffer_ = 0;
    unsigned count_ = 0;
};

// Canonical codes for code lengths, as DEFLATE assigns them.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// A code-length item of a dynamic header: a symbol 0-18 and the value of its extra bits.
struct CodeLengthItem {
    int symbol;
    uint32_t extra = 0;
};
// Block header of a dynamic block with a complete code-length code (symbols 0-12 of 4 bits, 13-18 of
// 5 bits), followed by the items as given (they may be malformed).
void WriteDynamicHeader(BitWriter& w, bool last, int litCount, int distCount,
                        const std::vector<CodeLengthItem>& items);
std::vector<CodeLengthItem> PlainItems(const std::vector<uint8_t>& lengths);
std::vector<uint8_t> FixedLitLengths();

// Runs InflateMember over a raw stream read from the memory source, into a destination of exactly
// capacity bytes. Returns its result; out holds the destination.
uint32_t InflateRaw(const Bytes& stream, uint32_t capacity, uint32_t expectedCrc, Bytes& out);

struct ZipMember {
    std::string name;
    Bytes data;
    int method = 8;          // 0 stored, 8 deflated by zlib; any other value stores the bytes under it
    uint16_t flags = 0;      // bit 0: encrypted
    bool descriptor = false; // local header with zero CRC and sizes, as with a trailing data descriptor
};
struct BuiltZip {
    Bytes bytes;
    std::vector<uint32_t> localOffsets; // per member
    std::vector<uint32_t> dirEntries;   // offset of each member's directory entry
    uint32_t endRecord = 0;             // offset of the end record
};
BuiltZip BuildZip(const std::vector<ZipMember>& members, const std::string& comment = "");
void Put16(Bytes& b, size_t at, uint16_t v);
void Put32(Bytes& b, size_t at, uint32_t v);

// Makes bytes the stored archive (the null path), kept alive until the next call.
void UseAsBuiltInArchive(const Bytes& bytes);
// Writes bytes to a temporary file and returns its path.
// A file name in the test temporary folder, apart from other test processes.
std::string TempPath(const std::string& name);
std::string WriteTempArchive(const std::string& name, const Bytes& bytes);
Bytes Pattern(size_t size, uint32_t seed, bool compressible);
