// archive/zip_reader.cpp: the archive source, the directory walk and member extraction.
#include "archive/zip_reader.h"

#include "common/byte_order.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "archive/built_in_archive.h"
#include "archive/inflate.h"
#include "common/crc32.h"
#include "common/regular_file.h"

// Finds a member by name or extension in a ZIP archive and extracts it, from a file or from memory
// through the same source calls. A search locates the end record, walks the central directory and
// leaves the member's header offset in ZipFoundEntry, then closes the archive. Extraction opens it
// again, seeks to that offset, reads the local header and either copies the data or runs
// InflateMember, which fetches its input through ZipInflateRefill. The records and the work buffer
// are shared globals, so a match must be used before the next search replaces it.
ZipArchiveSourceRecord ZipArchiveSource;
// Null between operations. Each step overwrites what the one before left, so header fields must be
// read out before the next read.
uint8_t* ZipWorkBuffer = nullptr;
ZipDirReaderRecord ZipDirReader;
ZipFoundEntryRecord ZipFoundEntry;
ZipExtractionRecord ZipExtraction;

namespace {

constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr uint32_t DirEntrySignature = 0x02014B50;
constexpr uint32_t LocalHeaderSignature = 0x04034B50;
// The fixed part only; a comment of up to 65535 bytes may follow it.
constexpr uint32_t EndRecordSize = 22;
constexpr uint32_t LocalHeaderSize = 30;

// The part of a path after its last '\' or '/'.
const char* BaseName(const char* path) {
    // "a/b.bin" gives "b.bin"; a path ending in a separator gives an empty name.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    return base;
}

// The extension of a file name as the path splitter gives it: from the last '.', with the dot.
const char* Extension(const char* fileName) {
    const char* dot = std::strrchr(fileName, '.');
    // Without a dot the result is the empty string at the name's end, not null, so it can be
    // compared directly.
    return dot ? dot : fileName + std::strlen(fileName);
}

// Opens the archive and positions the directory reader at its central directory. 0 on success, else
// the failure result of ZipFindEntry (1 no buffer, 2 not opened, 3 no end record), with the buffer
// released and the archive closed.
uint32_t ZipOpenDirectory(const char* archive, ZipArchiveSourceRecord*& source, uint32_t& entryCount) {
    if (ZipAllocBuffer()) {
        // The results 1 to 3 could also be member sizes; the state recorded here tells them apart.
        ZipFoundEntry.Archive = ZipArchiveState::NoBuffer;
        return 1;
    }
    source = ZipFileOpen(archive, "rb");
    if (!source) {
        ZipFreeBuffer();
        ZipFoundEntry.Archive = ZipArchiveState::NotOpened;
        return 2;
    }
    ZipFileSeek(source, 0, SEEK_END);
    const long length = ZipFileTell(source);
    bool found = false;
    // Anything shorter cannot hold an end record. This also turns away a negative length from a
    // failed tell.
    if (length >= static_cast<long>(EndRecordSize)) {
        // Without an archive comment the record is exactly the last 22 bytes, so the longer search
        // is usually avoided.
        ZipFileSeek(source, -static_cast<long>(EndRecordSize), SEEK_END);
        found = ZipFileRead(ZipWorkBuffer, 1, EndRecordSize, source) == EndRecordSize &&
                ReadLe32(ZipWorkBuffer) == EndRecordSignature;
        if (!found) {
            // A comment follows the record: look backwards through the last 64 KB.
            const uint32_t window = static_cast<uint32_t>(std::min<long>(length, ZipWorkBufferSize));
            ZipFileSeek(source, -static_cast<long>(window), SEEK_END);
            if (ZipFileRead(ZipWorkBuffer, 1, window, source) == window) {
                // Starts at the last place where a whole record still fits: a window of 100 bytes
                // is searched from 78 down to 0.
                for (uint32_t at = window - EndRecordSize + 1; at-- > 0;) {
                    if (ReadLe32(ZipWorkBuffer + at) != EndRecordSignature) continue;
                    const uint32_t distance = window - at;
                    // Reads the record again so that it starts at the beginning of the buffer,
                    // where the fields are taken from below.
                    ZipFileSeek(source, -static_cast<long>(distance), SEEK_END);
                    found = ZipFileRead(ZipWorkBuffer, 1, distance, source) == distance;
                    break;
                }
            }
        }
    }
    if (!found) {
        ZipFileClose(source);
        ZipFreeBuffer();
        ZipFoundEntry.Archive = ZipArchiveState::NoEndRecord;
        return 3;
    }
    // Entry count, directory size and directory offset. They must be taken now, since the first
    // directory chunk overwrites the buffer.
    entryCount = ReadLe16(ZipWorkBuffer + 8);
    ZipDirReader.BytesLeft = ReadLe32(ZipWorkBuffer + 12);
    ZipDirReader.NextOffset = ReadLe32(ZipWorkBuffer + 16);
    // Position equal to ChunkLength means the chunk is used up, so the first ZipReadDirValue loads
    // one.
    ZipDirReader.Position = ZipWorkBufferSize;
    ZipDirReader.ChunkLength = ZipWorkBufferSize;
    ZipDirReader.Exhausted = false;
    return 0;
}

// Walks the directory until accept() takes an entry's name; keeps the name in entryName. Returns
// the accepted entry's uncompressed size, or 0 when none was accepted. Closes the archive and
// releases the buffer.
template <typename Accept>
uint32_t ZipWalkDirectory(ZipArchiveSourceRecord* source, uint32_t entryCount,
                          char (&entryName)[ZipNameBufferSize], Accept accept) {
    uint32_t result = 0;
    bool broken = false;
    // Stops at the first accepted entry. Its size is never 0, because empty members are passed
    // over below.
    for (uint32_t entry = 0; entry < entryCount && !result; ++entry) {
        if (ZipReadDirValue(4) != DirEntrySignature || ZipDirReader.Exhausted) {
            broken = true;
            break;
        }
        ZipReadDirValue(4); // versions
        const uint32_t flags = ZipReadDirValue(2);
        const uint32_t method = ZipReadDirValue(2) & 0xFF;
        // Encrypted members (flag bit 0) and methods other than stored and deflated cannot be
        // extracted, so they are never offered to accept().
        if ((flags & 1) || (method != 0 && method != 8)) {
            // Skips time, date, CRC and both sizes to reach the three lengths; the 12 added below
            // covers the rest of the fixed part.
            ZipReadDirValue(16);
            const uint32_t n = ZipReadDirValue(2), e = ZipReadDirValue(2), c = ZipReadDirValue(2);
            ZipReadDirValue(static_cast<int>(12 + n + e + c));
            continue;
        }
        // Skips time, date, CRC and compressed size, up to the uncompressed size.
        ZipReadDirValue(12);
        const uint32_t size = ZipReadDirValue(4);
        const uint32_t n = ZipReadDirValue(2), e = ZipReadDirValue(2), c = ZipReadDirValue(2);
        ZipReadDirValue(8);
        // Written for entries that are then not accepted too, so it means something only when
        // Matched is set.
        ZipFoundEntry.LocalHeaderOffset = ZipReadDirValue(4);
        // Folders and empty files. A size of 0 would also look like "not found" to the caller.
        if (size == 0) {
            ZipReadDirValue(static_cast<int>(n + e + c));
            continue;
        }
        const uint32_t kept = std::min<uint32_t>(n, ZipNameBufferSize - 1);
        for (uint32_t i = 0; i < kept; ++i)
            entryName[i] = static_cast<char>(ZipReadDirValue(1));
        entryName[kept] = '\0';
        // The sum may be 4 or less; then the bytes are read as a value and dropped, which moves on
        // just as far.
        ZipReadDirValue(static_cast<int>(n - kept + e + c));
        // An entry cut off by the end of the directory is not used.
        if (!ZipDirReader.Exhausted && accept(entryName)) result = size;
    }
    ZipFoundEntry.Matched = result != 0;
    // Damage matters only when nothing was found: a member found before the break is still
    // reported as a good result.
    ZipFoundEntry.Archive =
        !result && (broken || ZipDirReader.Exhausted) ? ZipArchiveState::Damaged : ZipArchiveState::Read;
    ZipFileClose(source);
    ZipFreeBuffer();
    return result;
}

} // namespace

ZipArchiveSourceRecord* ZipFileOpen(const char* path, const char* mode) {
    ZipArchiveSourceRecord& s = ZipArchiveSource;
    // With no archive linked in, this still succeeds with length 0, and the search then ends with
    // "no end record".
    if (!path) {
        s.MemoryFlag = true;
        s.MemoryPosition = 0;
        s.MemoryLength = static_cast<int32_t>(std::min<uint32_t>(BuiltInArchive.Length, INT32_MAX));
        s.File = nullptr;
        return &s;
    }
    s.MemoryFlag = false;
    s.File = RegularFileOpen(path, mode);
    // The result always points to the one global record, so a second open replaces the first.
    return s.File ? &s : nullptr;
}

size_t ZipFileRead(void* destination, size_t itemSize, size_t count, ZipArchiveSourceRecord* source) {
    if (!source->MemoryFlag) return std::fread(destination, itemSize, count, source->File);
    // The memory branch returns bytes where fread returns items; the callers here pass an item
    // size of 1, for which both agree.
    const size_t left = static_cast<size_t>(source->MemoryLength - source->MemoryPosition);
    size_t wanted = left;
    // Multiplies only when the product is known to fit in what is left, so a huge count cannot
    // overflow and is cut to the remaining bytes.
    if (itemSize == 0 || count <= left / itemSize) wanted = std::min(left, itemSize * count);
    // With nothing to copy, Data may be null and must not reach memcpy.
    if (wanted) std::memcpy(destination, BuiltInArchive.Data + source->MemoryPosition, wanted);
    source->MemoryPosition += static_cast<int32_t>(wanted);
    return wanted;
}

int ZipFileSeek(ZipArchiveSourceRecord* source, long offset, int origin) {
    if (!source->MemoryFlag) return std::fseek(source->File, offset, origin);
    int64_t position;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = static_cast<int64_t>(source->MemoryPosition) + offset; break;
    case SEEK_END: position = static_cast<int64_t>(source->MemoryLength) + offset; break;
    default: return 0;
    }
    // Keeps the position within 0 and MemoryLength, so the subtraction in ZipFileRead cannot go
    // negative.
    source->MemoryPosition = static_cast<int32_t>(std::clamp<int64_t>(position, 0, source->MemoryLength));
    return 0;
}

long ZipFileTell(ZipArchiveSourceRecord* source) {
    return source->MemoryFlag ? source->MemoryPosition : std::ftell(source->File);
}

void ZipFileClose(ZipArchiveSourceRecord* source) {
    if (source->MemoryFlag) {
        source->MemoryFlag = false;
        return;
    }
    std::fclose(source->File);
    source->File = nullptr;
}

int ZipAllocBuffer() {
    // An existing buffer is kept, so a second call neither leaks nor fails.
    if (!ZipWorkBuffer) ZipWorkBuffer = static_cast<uint8_t*>(std::malloc(ZipWorkBufferSize));
    return ZipWorkBuffer ? 0 : 1;
}

void ZipFreeBuffer() {
    std::free(ZipWorkBuffer);
    // Lets the next ZipAllocBuffer see that a new block is needed, and makes a second release
    // harmless.
    ZipWorkBuffer = nullptr;
}

// Builds the value byte by byte, lowest first: 14 00 in hexadecimal gives 20. A value may straddle
// two chunks, because value and i live on across a refill.
uint32_t ZipReadDirValue(int n) {
    ZipDirReaderRecord& r = ZipDirReader;
    uint32_t value = 0;
    uint32_t wanted = static_cast<uint32_t>(n);
    for (uint32_t i = 0; wanted && !r.Exhausted;) {
        if (r.Position == r.ChunkLength) {
            const uint32_t chunk = std::min(r.BytesLeft, ZipWorkBufferSize);
            uint32_t got = 0;
            // Seeks by absolute offset for each chunk, so it does not depend on where the archive
            // was left.
            if (chunk && ZipFileSeek(&ZipArchiveSource, static_cast<long>(r.NextOffset), SEEK_SET) == 0)
                got = static_cast<uint32_t>(ZipFileRead(ZipWorkBuffer, 1, chunk, &ZipArchiveSource));
            // The directory's end and a failed read are treated alike. Exhausted then stays set
            // until another archive's directory is opened.
            if (got == 0) {
                r.Exhausted = true;
                break;
            }
            r.NextOffset += got;
            r.BytesLeft -= got;
            r.ChunkLength = got;
            r.Position = 0;
        }
        // Skips pass over the chunk without looking at the bytes: 100 wanted with 30 left takes
        // 30, loads a chunk and takes 70.
        if (n > 4) {
            const uint32_t skip = std::min(wanted, r.ChunkLength - r.Position);
            r.Position += skip;
            wanted -= skip;
            continue;
        }
        value |= static_cast<uint32_t>(ZipWorkBuffer[r.Position++]) << (8 * i++);
        --wanted;
    }
    // A value cut short is given as 0, which can also be a real value, so callers test Exhausted
    // where it matters.
    return r.Exhausted ? 0 : value;
}

uint32_t ZipFindEntry(const char* name, const char* archive) {
    // Cleared before opening, so that a failed open cannot leave the previous search's match in
    // force.
    ZipFoundEntry.Matched = false;
    ZipArchiveSourceRecord* source = nullptr;
    uint32_t entryCount = 0;
    if (const uint32_t failure = ZipOpenDirectory(archive, source, entryCount)) return failure;
    char entryName[ZipNameBufferSize];
    // Only the entry's folders are removed here; name must already be without any, as the callers
    // below arrange.
    return ZipWalkDirectory(source, entryCount, entryName,
                            [name](const char* entry) { return strcasecmp(BaseName(entry), name) == 0; });
}

int ZipFindByExtension(const char* extension, const char* archive, char* outName) {
    ZipFoundEntry.Matched = false;
    ZipArchiveSourceRecord* source = nullptr;
    uint32_t entryCount = 0;
    if (ZipOpenDirectory(archive, source, entryCount)) return 0;
    char entryName[ZipNameBufferSize];
    const bool found = ZipWalkDirectory(source, entryCount, entryName, [extension](const char* entry) {
        return strcasecmp(Extension(BaseName(entry)), extension) == 0;
    });
    // The walk stops at the accepted entry, so entryName still holds its name. At most 259 bytes
    // and the terminator fit outName.
    if (found) std::strcpy(outName, BaseName(entryName));
    return found ? 1 : 0;
}

uint32_t ZipEntrySize(const char* name, const char* archive) {
    return ZipFindEntry(BaseName(name), archive);
}

namespace {

// Extracts the member the last search matched into destination; its length when checked, else 0.
uint32_t ZipExtractFound(const char* archive, uint8_t* destination, uint32_t capacity) {
    // A failed search (including its results 1 to 3) leaves nothing to extract.
    if (!ZipFoundEntry.Matched || !destination) return 0;
    // The search closed the archive, so it is opened again; archive must name the same one as in
    // the search.
    ZipArchiveSourceRecord* source = ZipFileOpen(archive, "rb");
    if (!source) return 0;
    uint32_t result = 0;
    if (ZipFileSeek(source, static_cast<long>(ZipFoundEntry.LocalHeaderOffset), SEEK_SET) == 0) {
        ZipExtraction.Destination = destination;
        ZipExtraction.Capacity = capacity;
        result = ZipExtractCurrent();
    }
    ZipFileClose(source);
    return result;
}

} // namespace

int ZipExtractInto(const char* name, const char* archive, uint8_t* destination, uint32_t capacity) {
    // Nonzero may also be failure 1 to 3; ZipExtractFound sorts those out by Matched.
    if (ZipFindEntry(BaseName(name), archive) == 0) return 0;
    const uint32_t length = ZipExtractFound(archive, destination, capacity);
    return length <= INT_MAX ? static_cast<int>(length) : 0;
}

uint8_t* ZipLoadEntry(const char* name, const char* archive) {
    const uint32_t size = ZipFindEntry(BaseName(name), archive);
    // Without the Matched test, a failure result such as 2 would be taken for a two-byte member.
    if (size == 0 || !ZipFoundEntry.Matched) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) return nullptr;
    // The block has the directory's size: a member of another length is not the one listed.
    if (ZipExtractFound(archive, block, size) != size) {
        std::free(block);
        return nullptr;
    }
    return block;
}

uint32_t ZipExtractCurrent() {
    // The search released the buffer; the local header and the decoder's input need it again.
    if (ZipAllocBuffer()) return 0;
    ZipArchiveSourceRecord* source = &ZipArchiveSource;
    uint32_t result = 0;
    if (ZipFileRead(ZipWorkBuffer, 1, LocalHeaderSize, source) == LocalHeaderSize &&
        ReadLe32(ZipWorkBuffer) == LocalHeaderSignature) {
        const uint32_t method = ZipWorkBuffer[8];
        const uint32_t expectedLength = ReadLe32(ZipWorkBuffer + 22);
        // The local header has its own name and extra lengths, which may differ from the
        // directory's. A name of 9 and an extra field of 28 put the data 37 bytes further on.
        const long skip = static_cast<long>(ReadLe16(ZipWorkBuffer + 26)) + ReadLe16(ZipWorkBuffer + 28);
        ZipExtraction.ExpectedCrc = ReadLe32(ZipWorkBuffer + 14);
        ZipExtraction.RunningCrc = 0;
        const bool atData = ZipFileSeek(source, skip, SEEK_CUR) == 0;
        if (atData && method == 0) {
            // A member longer than the destination is not read at all.
            if (expectedLength <= ZipExtraction.Capacity) {
                // Stored data go straight to the destination without passing through the work
                // buffer.
                const auto got =
                    static_cast<uint32_t>(ZipFileRead(ZipExtraction.Destination, 1, expectedLength, source));
                ZipExtraction.RunningCrc = Crc32(ZipExtraction.Destination, got);
                if (ZipExtraction.RunningCrc == ZipExtraction.ExpectedCrc && got == expectedLength)
                    result = got;
            }
        } else if (atData && method == 8) {
            // The decoder refills the buffer that held the header, which is why the length and CRC
            // were read out above. It returns 0 on failure.
            const uint32_t produced = InflateMember();
            if (produced == expectedLength) result = produced;
        }
    }
    ZipFreeBuffer();
    return result;
}

// Reads on from the archive's current position without regard to the member's end; the decoder
// stops by itself after its last block. A result of 0 tells it there is no more input.
uint32_t ZipInflateRefill() {
    return static_cast<uint32_t>(ZipFileRead(ZipWorkBuffer, 1, ZipWorkBufferSize, &ZipArchiveSource));
}
