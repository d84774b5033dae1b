// archive/zip_reader.h: takes single members out of a ZIP archive, a file or the stored archive
// (a null path). One disk, stored or deflated members, each checked against its CRC-32. Main thread
// only: one archive is open at a time.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint32_t ZipWorkBufferSize = 65536;
constexpr int ZipNameBufferSize = 260; // a directory name is kept to its first 259 bytes

// The open archive: the stored archive (memory flag set) or a C file.
struct ZipArchiveSourceRecord {
    bool MemoryFlag;
    int32_t MemoryPosition;
    int32_t MemoryLength;
    std::FILE* File;
};
extern ZipArchiveSourceRecord ZipArchiveSource; // owned by zip_reader.cpp

// One 64 KB heap buffer: the archive's tail, directory chunks, the local header, the decoder's input.
extern uint8_t* ZipWorkBuffer;

// Reads the central directory in chunks through ZipWorkBuffer.
struct ZipDirReaderRecord {
    uint32_t Position;    // read position in the chunk
    uint32_t ChunkLength; // bytes of the chunk held in ZipWorkBuffer
    uint32_t NextOffset;  // archive offset of the next chunk
    uint32_t BytesLeft;   // directory bytes not yet read
    bool Exhausted;       // a value was wanted past the directory's end or the archive's
};
extern ZipDirReaderRecord ZipDirReader;

// What the last search could make of the archive itself, so that a caller can tell a damaged archive
// from a good one without the member it wants.
enum class ZipArchiveState : uint8_t {
    Read = 0,        // the directory was read to its end, or to the member found
    NoBuffer = 1,    // the work buffer cannot be had
    NotOpened = 2,   // the archive cannot be opened
    NoEndRecord = 3, // no end record: not a ZIP archive, or one cut short
    Damaged = 4,     // the directory breaks off before its last entry
};

// The entry the last search examined; Matched only when that search found its member.
struct ZipFoundEntryRecord {
    uint32_t LocalHeaderOffset;
    bool Matched;
    ZipArchiveState Archive;
};
extern ZipFoundEntryRecord ZipFoundEntry;

// Shared with the inflate decoder.
struct ZipExtractionRecord {
    uint8_t* Destination;
    uint32_t Capacity; // no byte is written at or past Destination + Capacity
    uint32_t ExpectedCrc;
    uint32_t RunningCrc;
};
extern ZipExtractionRecord ZipExtraction;

// Archive source: the same calls serve a file and the stored archive.
ZipArchiveSourceRecord* ZipFileOpen(const char* path, const char* mode);
size_t ZipFileRead(void* destination, size_t itemSize, size_t count, ZipArchiveSourceRecord* source);
int ZipFileSeek(ZipArchiveSourceRecord* source, long offset, int origin);
long ZipFileTell(ZipArchiveSourceRecord* source);
void ZipFileClose(ZipArchiveSourceRecord* source);
int ZipAllocBuffer(); // 1 when the buffer cannot be had
void ZipFreeBuffer();
uint32_t ZipReadDirValue(int n); // next n directory bytes, little-endian; n over 4 only skips

// Search and extraction; archive is a path, or null for the stored archive.
// Size of the first usable member with this base name (case ignored), 0 when none; 1 no buffer,
// 2 the archive cannot be opened, 3 no end record.
uint32_t ZipFindEntry(const char* name, const char* archive);
// 1 and the member's file name (no folders) in outName (ZipNameBufferSize bytes) for the first usable
// member with this extension (".bin", case ignored); 0 otherwise, outName untouched.
int ZipFindByExtension(const char* extension, const char* archive, char* outName);
uint32_t ZipEntrySize(const char* name, const char* archive);
// The member's length when it was extracted into destination and checked, else 0.
int ZipExtractInto(const char* name, const char* archive, uint8_t* destination, uint32_t capacity);
// A new block (release with std::free) holding the whole checked member, or null.
uint8_t* ZipLoadEntry(const char* name, const char* archive);

uint32_t ZipExtractCurrent();
uint32_t ZipInflateRefill(); // next bytes of the archive into ZipWorkBuffer; how many
