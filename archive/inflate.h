// archive/inflate.h: the decoder of deflated (method 8) ZIP members: raw DEFLATE blocks, decoded
// straight into the destination the ZIP reader has set, which also serves as the sliding window.
#pragma once
#include <cstdint>

constexpr int InflateMaxCodeLengths = 320; // 288 literal/length and 32 distance lengths
constexpr int InflateLitIndexBits = 9;
constexpr int InflateDistIndexBits = 6;
constexpr int InflateCodeLenIndexBits = 7;
constexpr int InflateNodePoolSize = 2056;
constexpr uint32_t InflateStretchSize = 32768; // output accounted (total, CRC-32) per stretch
constexpr uint16_t InflateEmptyMark = 289;     // a tree child without a symbol
constexpr uint16_t InflateNodeLink = 290;      // child values from here on link to node (value - 290)
constexpr uint8_t InflateTreeEntry = 16;       // lookup entry whose code goes on in a tree

struct InflateLookupEntry {
    uint8_t Length;  // 0 empty, 1..index width a complete code, InflateTreeEntry a tree
    uint16_t Symbol; // the code's symbol
    uint16_t Root;   // tree entries: the node the remaining bits start from
};

struct InflateNode {
    uint16_t Child[2]; // symbol 0..288, InflateEmptyMark, or InflateNodeLink + node index
};

struct InflateStateRecord {
    // Input: ZipWorkBuffer, refilled through ZipInflateRefill.
    uint32_t InputPosition; // next byte to take
    uint32_t InputLength;   // valid bytes of the last refill
    bool InputExhausted;    // a refill came back empty: the archive has no more bytes
    uint32_t BitBuffer;     // bits not yet used, least significant first
    uint8_t BitCount;
    // Output: the destination, accounted per stretch.
    uint8_t* OutputBase;     // start of the current stretch
    uint32_t OutputPosition; // 0..32767 within the stretch
    uint32_t TotalLength;    // bytes produced and accounted
};
extern InflateStateRecord InflateState; // owned by inflate.cpp

struct InflateTablesRecord {
    uint8_t CodeLengths[InflateMaxCodeLengths];
    InflateLookupEntry LitLookup[1 << InflateLitIndexBits]; // also the code-length code's table
    InflateLookupEntry DistLookup[1 << InflateDistIndexBits];
    InflateNode Nodes[InflateNodePoolSize];
    uint32_t NodesUsed;
};
extern InflateTablesRecord InflateTables; // owned by inflate.cpp

// Decodes the member whose data start at the open archive's current position into the destination
// of ZipExtraction. Returns the bytes produced when every block decoded and their CRC-32 equals
// ZipExtraction.ExpectedCrc, else 0.
uint32_t InflateMember();

// The steps, each returning 0, or 1 for a data error.
int InflateStoredBlock();
int InflateFixedBlock();
int InflateDynamicBlock();
int InflateDecodeCodes();
// Builds the lookup table (2^indexBits entries) and tree nodes for count codes; 1 when over-full.
int InflateBuildTable(const uint8_t* lengths, int count, int indexBits, InflateLookupEntry* table);
void InflateFlushWindow();
void InflateRefillInput();
