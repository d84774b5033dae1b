// Fuzz target: the inflate decoder on raw DEFLATE streams, checked against zlib. Whatever zlib decodes
// whole, ours must decode to the same bytes; a stream zlib refuses, ours refuses too.
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "archive/built_in_archive.h"
#include "archive/inflate.h"
#include "archive/zip_reader.h"

namespace {

// zlib's decoding: true with the output when the stream ends properly.
bool ZlibInflateRaw(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    int status = Z_OK;
    uint8_t chunk[65536];
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break; // needs more input
        if (out.size() > (1u << 24)) break;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

uint32_t OurInflate(const uint8_t* data, size_t size, uint32_t capacity, uint32_t crc,
                    std::vector<uint8_t>& out) {
    BuiltInArchive.Data = data;
    BuiltInArchive.Length = static_cast<uint32_t>(size);
    out.assign(capacity ? capacity : 1, 0);
    ZipArchiveSourceRecord* source = ZipFileOpen(nullptr, "rb");
    if (!source || ZipAllocBuffer() != 0) std::abort();
    ZipExtraction.Destination = out.data();
    ZipExtraction.Capacity = capacity;
    ZipExtraction.ExpectedCrc = crc;
    const uint32_t result = InflateMember();
    ZipFileClose(source);
    ZipFreeBuffer();
    BuiltInArchive = {};
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> expected, ours;
    const bool zlibOk = ZlibInflateRaw(data, size, expected);
    if (expected.size() > (1u << 24)) return 0;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, expected.data(), static_cast<uInt>(expected.size())));
    const auto length = static_cast<uint32_t>(expected.size());
    const uint32_t result = OurInflate(data, size, length, crc, ours);
    if (zlibOk) {
        // A stream with an empty output is reported as 0 bytes either way.
        if (result != length || (length && std::memcmp(ours.data(), expected.data(), length) != 0))
            std::abort();
    } else if (result != 0 && length != 0) {
        std::abort(); // ours took a stream that zlib refuses
    }
    // A destination one byte short of the output is never overrun (ASan watches the block's end).
    if (zlibOk && length > 0) {
        std::vector<uint8_t> tight;
        if (OurInflate(data, size, length - 1, crc, tight) != 0) std::abort();
    }
    return 0;
}
