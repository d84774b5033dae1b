// archive/inflate.cpp: DEFLATE decoding with 9-bit (literal/length) and 6-bit (distance) lookup tables;
// longer codes go on in a small tree, one bit per step.
#include "archive/inflate.h"

#include <algorithm>
#include <cstring>

#include "archive/zip_reader.h"
#include "common/crc32.h"

// Decodes a raw DEFLATE bit stream straight into the caller's destination and checks the result by
// CRC-32. InflateMember resets the shared state and loops over the blocks; a block is either
// copied as it stands or has its code lengths turned into two lookup tables, which
// InflateDecodeCodes then follows. Input bytes pass from ZipWorkBuffer through a 32-bit buffer, so
// nothing else may use ZipWorkBuffer while a member is decoded. Matches read earlier output back
// from the destination itself, and the CRC and total are brought up to date once per 32768-byte
// stretch.
InflateStateRecord InflateState;
InflateTablesRecord InflateTables;

namespace {

// Indexed by symbol - 257, with the extra bits added to the base. Symbol 266 is index 9: base 13
// and one extra bit, so length 13 or 14.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbol 4 has base 5 and one extra bit, so 5 or 6. The last one reaches 24577 + 8191 =
// 32768.
constexpr uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code-length code. Rarely used
// lengths come last, so that the block can leave them out.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr unsigned MaxCodeBits = 15;

InflateStateRecord& S = InflateState;
InflateTablesRecord& T = InflateTables;

constexpr uint32_t Mask(unsigned bits) {
    return (1u << bits) - 1;
}

// Brings the bit buffer to at least n bits (n <= 24). Past the archive's end it stops short: the
// missing bits read as zeros for a look-up, but taking them is an error (DropBits).
inline void NeedBits(unsigned n) {
    // With n at most 24 a byte is added only while BitCount is 23 or less, so the buffer never
    // holds more than 31 bits and the shift loses nothing.
    while (S.BitCount < n) {
        if (S.InputPosition == S.InputLength) {
            if (S.InputExhausted) return;
            InflateRefillInput();
            if (S.InputLength == 0) {
                S.InputExhausted = true;
                return;
            }
        }
        S.BitBuffer |= static_cast<uint32_t>(ZipWorkBuffer[S.InputPosition++]) << S.BitCount;
        S.BitCount = static_cast<uint8_t>(S.BitCount + 8);
    }
}

// Refuses bits that were never read, so zeros standing in for missing input cannot be taken as
// data.
inline bool DropBits(unsigned n) {
    if (n > S.BitCount) return false;
    S.BitBuffer >>= n;
    S.BitCount = static_cast<uint8_t>(S.BitCount - n);
    return true;
}

// n may be 0, as for symbols without extra bits: the value is 0 and the call succeeds even at the
// end of the input.
inline bool TakeBits(unsigned n, uint32_t& value) {
    NeedBits(n);
    value = S.BitBuffer & Mask(n);
    return DropBits(n);
}

// The next symbol of a code, or -1 for a pattern without one or input past the end.
inline int DecodeSymbol(const InflateLookupEntry* table, unsigned indexBits) {
    // Asks for the longest possible code before its real length is known. Near the end fewer bits
    // may be there; the look-up still works, and DropBits then checks that the code found was
    // really complete.
    NeedBits(MaxCodeBits);
    const InflateLookupEntry& entry = table[S.BitBuffer & Mask(indexBits)];
    if (entry.Length != InflateTreeEntry) {
        if (entry.Length == 0 || !DropBits(entry.Length)) return -1;
        return entry.Symbol;
    }
    // The first indexBits bits only chose the tree; the rest of the code is taken bit by bit from
    // its root.
    if (!DropBits(indexBits)) return -1;
    uint32_t node = entry.Root;
    for (;;) {
        uint32_t bit;
        if (!TakeBits(1, bit)) return -1;
        const uint16_t child = T.Nodes[node].Child[bit];
        if (child < InflateNodeLink) return child == InflateEmptyMark ? -1 : child;
        node = child - InflateNodeLink;
    }
}

// OutputBase moves on with TotalLength, so this is also the offset of the next byte from the start
// of the destination.
inline uint32_t Produced() {
    return S.TotalLength + S.OutputPosition;
}

inline bool PutByte(uint8_t value) {
    if (Produced() >= ZipExtraction.Capacity) return false;
    S.OutputBase[S.OutputPosition++] = value;
    // Flushing as soon as the stretch is full keeps OutputPosition below 32768, so the copy loops
    // always have room for at least one byte.
    if (S.OutputPosition == InflateStretchSize) InflateFlushWindow();
    return true;
}

// Copies length bytes from distance back; the source may overlap what is being written.
inline bool CopyMatch(uint32_t length, uint32_t distance) {
    // The first test keeps the source inside the output already written. The second subtracts
    // rather than adds, so it cannot overflow; Produced() never exceeds Capacity.
    if (distance > Produced() || length > ZipExtraction.Capacity - Produced()) return false;
    while (length) {
        // A match may cross a stretch end: at position 32760 a length of 20 is copied as 8 bytes,
        // a flush, then 12.
        const uint32_t run = std::min(length, InflateStretchSize - S.OutputPosition);
        uint8_t* to = S.OutputBase + S.OutputPosition;
        const uint8_t* from = to - distance;
        // Must go forward one byte at a time. Distance 1 and length 5 repeat the last byte five
        // times, each read seeing the byte just written; memcpy or memmove would not do that.
        for (uint32_t i = 0; i < run; ++i)
            to[i] = from[i];
        S.OutputPosition += run;
        length -= run;
        if (S.OutputPosition == InflateStretchSize) InflateFlushWindow();
    }
    return true;
}

// Does not check the pool: the caller compares NodesUsed with InflateNodePoolSize first.
uint16_t NewNode() {
    InflateNode& node = T.Nodes[T.NodesUsed];
    node.Child[0] = node.Child[1] = InflateEmptyMark;
    return static_cast<uint16_t>(T.NodesUsed++);
}

} // namespace

// Assigns canonical codes: shorter codes first, and by symbol within a length. Lengths {2, 1, 3,
// 3} give symbol 1 the code 0, symbol 0 the code 10, and symbols 2 and 3 the codes 110 and 111. An
// incomplete code is accepted; its unused patterns stay empty and fail when decoded. NodesUsed is
// not reset here, so two tables can share the pool.
int InflateBuildTable(const uint8_t* lengths, int count, int indexBits, InflateLookupEntry* table) {
    uint32_t lengthCount[MaxCodeBits + 1] = {};
    for (int symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] > MaxCodeBits) return 1;
        ++lengthCount[lengths[symbol]];
    }
    // Length 0 means the symbol is unused, so it must not take up code space.
    lengthCount[0] = 0;
    // More codes of a length than the shorter ones leave room for: over-full.
    int64_t room = 1;
    uint32_t nextCode[MaxCodeBits + 1] = {};
    for (unsigned bits = 1, code = 0; bits <= MaxCodeBits; ++bits) {
        // Each further bit doubles the free codes. Three codes of length 1 give 2 - 3 = -1 and are
        // refused.
        room = room * 2 - lengthCount[bits];
        if (room < 0) return 1;
        code = (code + lengthCount[bits - 1]) << 1;
        nextCode[bits] = code;
    }
    const uint32_t entries = 1u << indexBits;
    for (uint32_t i = 0; i < entries; ++i)
        table[i].Length = 0;
    for (int symbol = 0; symbol < count; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        const uint32_t canonical = nextCode[length]++;
        uint32_t code = 0; // first bit lowest, as the codes arrive
        // The stream brings a code's first bit in the lowest position, so the code is reversed:
        // 110 becomes 011, index 3.
        for (unsigned bit = 0; bit < length; ++bit)
            code |= ((canonical >> (length - 1 - bit)) & 1) << bit;
        if (length <= static_cast<unsigned>(indexBits)) {
            // The index bits above a short code belong to whatever follows, so each combination of
            // them gets the entry. Code 3 of length 3 fills 3, 11, 19 and so on, 64 of 512
            // entries.
            for (uint32_t index = code; index < entries; index += 1u << length) {
                if (table[index].Length) return 1;
                table[index] = {static_cast<uint8_t>(length), static_cast<uint16_t>(symbol), 0};
            }
            continue;
        }
        InflateLookupEntry& entry = table[code & (entries - 1)];
        if (entry.Length == 0) {
            if (T.NodesUsed == InflateNodePoolSize) return 1;
            entry = {InflateTreeEntry, 0, NewNode()};
        } else if (entry.Length != InflateTreeEntry) {
            return 1;
        }
        uint32_t node = entry.Root;
        uint32_t rest = code >> indexBits;
        // Walks or creates links for the bits between the index and the last one, which picks the
        // leaf. A 12-bit code in a 9-bit table follows two links, then sets a leaf.
        for (unsigned left = length - indexBits; left > 1; --left, rest >>= 1) {
            uint16_t& child = T.Nodes[node].Child[rest & 1];
            if (child == InflateEmptyMark) {
                if (T.NodesUsed == InflateNodePoolSize) return 1;
                const uint16_t created = NewNode();
                child = static_cast<uint16_t>(InflateNodeLink + created);
                node = created;
            } else if (child < InflateNodeLink) {
                return 1;
            } else {
                node = child - InflateNodeLink;
            }
        }
        uint16_t& leaf = T.Nodes[node].Child[rest & 1];
        if (leaf != InflateEmptyMark) return 1;
        leaf = static_cast<uint16_t>(symbol);
    }
    return 0;
}

// Only the accounting moves on; the bytes stay where they are, so later matches can still reach
// them.
void InflateFlushWindow() {
    ZipExtraction.RunningCrc = Crc32Update(ZipExtraction.RunningCrc, S.OutputBase, S.OutputPosition);
    S.TotalLength += S.OutputPosition;
    S.OutputBase += S.OutputPosition;
    S.OutputPosition = 0;
}

void InflateRefillInput() {
    S.InputLength = ZipInflateRefill();
    S.InputPosition = 0;
}

int InflateStoredBlock() {
    uint32_t length, inverse;
    // Input is loaded in whole bytes, so BitCount & 7 is what remains of the current byte: with 13
    // bits held, 5 are dropped and 8 stay.
    if (!DropBits(S.BitCount & 7) || !TakeBits(16, length) || !TakeBits(16, inverse)) return 1;
    // The room is checked for the whole block here, so the copying below needs no further capacity
    // test.
    if ((length ^ 0xFFFF) != inverse || length > ZipExtraction.Capacity - Produced()) return 1;
    // Whole bytes still in the bit buffer first, then straight from the input buffer.
    for (uint32_t byte; length && S.BitCount >= 8; --length) {
        TakeBits(8, byte);
        PutByte(static_cast<uint8_t>(byte));
    }
    while (length) {
        if (S.InputPosition == S.InputLength) {
            if (S.InputExhausted) return 1;
            InflateRefillInput();
            if (S.InputLength == 0) {
                S.InputExhausted = true;
                return 1;
            }
        }
        // The run stops at the end of the block, of the input buffer or of the stretch, whichever
        // is nearest.
        const uint32_t run =
            std::min({length, S.InputLength - S.InputPosition, InflateStretchSize - S.OutputPosition});
        std::memcpy(S.OutputBase + S.OutputPosition, ZipWorkBuffer + S.InputPosition, run);
        S.InputPosition += run;
        S.OutputPosition += run;
        length -= run;
        if (S.OutputPosition == InflateStretchSize) InflateFlushWindow();
    }
    return 0;
}

// The code lengths are fixed by the format. Symbols 286 and 287 are included because they complete
// the code, though InflateDecodeCodes rejects them. No code is longer than its table's index, so
// no tree nodes are needed.
int InflateFixedBlock() {
    uint8_t* lengths = T.CodeLengths;
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::fill(lengths + 288, lengths + 318, 5);
    T.NodesUsed = 0;
    InflateBuildTable(lengths, 288, InflateLitIndexBits, T.LitLookup);
    InflateBuildTable(lengths + 288, 30, InflateDistIndexBits, T.DistLookup);
    return InflateDecodeCodes();
}

int InflateDynamicBlock() {
    uint32_t litCount, distCount, lengthCodeCount;
    if (!TakeBits(5, litCount) || !TakeBits(5, distCount) || !TakeBits(4, lengthCodeCount)) return 1;
    litCount += 257;
    distCount += 1;
    lengthCodeCount += 4;
    // The 5-bit fields reach at most 288 and 32, which together just fill the 320 entries of
    // CodeLengths.
    if (litCount > 288 || distCount > 32) return 1;
    uint8_t* lengths = T.CodeLengths;
    std::fill(lengths, lengths + 19, 0);
    for (uint32_t i = 0; i < lengthCodeCount; ++i) {
        uint32_t length;
        if (!TakeBits(3, length)) return 1;
        lengths[CodeLengthOrder[i]] = static_cast<uint8_t>(length);
    }
    T.NodesUsed = 0;
    // LitLookup is borrowed for the code-length code. Once it is built, the lengths it came from
    // may be overwritten by the loop below.
    if (InflateBuildTable(lengths, 19, InflateCodeLenIndexBits, T.LitLookup)) return 1;
    const uint32_t total = litCount + distCount;
    // Both sets of lengths form one sequence, so a repeat may run from the literal lengths into
    // the distance lengths.
    for (uint32_t i = 0; i < total;) {
        const int symbol = DecodeSymbol(T.LitLookup, InflateCodeLenIndexBits);
        if (symbol < 0) return 1;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint32_t count;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18
        // writes 11 to 138 zeros.
        if (symbol == 16) {
            if (i == 0 || !TakeBits(2, count)) return 1;
            repeated = lengths[i - 1];
            count += 3;
        } else if (symbol == 17) {
            if (!TakeBits(3, count)) return 1;
            count += 3;
        } else {
            if (!TakeBits(7, count)) return 1;
            count += 11;
        }
        if (count > total - i) return 1;
        std::fill(lengths + i, lengths + i + count, repeated);
        i += count;
    }
    // Reset once for both tables: a reset between the two builds would let the distance tree
    // overwrite nodes the literal table links to.
    T.NodesUsed = 0;
    if (InflateBuildTable(lengths, static_cast<int>(litCount), InflateLitIndexBits, T.LitLookup) ||
        InflateBuildTable(lengths + litCount, static_cast<int>(distCount), InflateDistIndexBits,
                          T.DistLookup))
        return 1;
    return InflateDecodeCodes();
}

int InflateDecodeCodes() {
    for (;;) {
        const int symbol = DecodeSymbol(T.LitLookup, InflateLitIndexBits);
        if (symbol < 0) return 1;
        if (symbol < 256) {
            if (!PutByte(static_cast<uint8_t>(symbol))) return 1;
            continue;
        }
        // End of block, the only successful way out of the loop.
        if (symbol == 256) return 0;
        if (symbol > 285) return 1;
        uint32_t length, distance;
        // The stream order is length extra bits, distance symbol, distance extra bits, so these
        // reads cannot be rearranged.
        if (!TakeBits(LengthExtra[symbol - 257], length)) return 1;
        length += LengthBase[symbol - 257];
        const int distSymbol = DecodeSymbol(T.DistLookup, InflateDistIndexBits);
        if (distSymbol < 0 || distSymbol > 29 || !TakeBits(DistExtra[distSymbol], distance)) return 1;
        distance += DistBase[distSymbol];
        if (!CopyMatch(length, distance)) return 1;
    }
}

// The caller sets Destination, Capacity and ExpectedCrc first. On failure, bytes already decoded
// remain in the destination.
uint32_t InflateMember() {
    ZipExtraction.RunningCrc = 0;
    S.OutputBase = ZipExtraction.Destination;
    S.OutputPosition = 0;
    S.TotalLength = 0;
    S.BitBuffer = 0;
    S.BitCount = 0;
    S.InputPosition = S.InputLength = 0; // the first bit taken refills the input
    S.InputExhausted = false;
    for (uint32_t last = 0; !last;) {
        uint32_t type;
        if (!TakeBits(1, last) || !TakeBits(2, type)) return 0;
        int error = 1;
        switch (type) {
        case 0: error = InflateStoredBlock(); break;
        case 1: error = InflateFixedBlock(); break;
        case 2: error = InflateDynamicBlock(); break;
        default: break;
        }
        if (error) return 0;
    }
    // The last partial stretch must be counted before the CRC is compared.
    if (S.OutputPosition) InflateFlushWindow();
    return ZipExtraction.RunningCrc == ZipExtraction.ExpectedCrc ? S.TotalLength : 0;
}
