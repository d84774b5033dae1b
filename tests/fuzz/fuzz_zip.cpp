// Fuzz target: the ZIP reader on whole archives, read from a file and from memory (the stored-archive
// path); both sources must find, size and extract the same members.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/built_in_archive.h"
#include "archive/zip_reader.h"
#include "tests/fuzz/support.h"

namespace {

// Each extension is looked up twice, by file path and then with a null archive name while
// BuiltInArchive points at the same bytes. Read gathers the answers of one pass in a Result, and
// any difference found by Same aborts.
struct Result {
    int found = 0;
    char name[ZipNameBufferSize] = {};
    uint32_t size = 0;
    std::vector<uint8_t> member; // ZipLoadEntry's block, empty for none
    // Tells a member of 0 bytes from a failed load, as both leave member empty.
    bool loaded = false;
    int extracted = 0;
    std::vector<uint8_t> into;
};

Result Read(const char* archive, const char* extension) {
    Result r;
    r.found = ZipFindByExtension(extension, archive, r.name);
    // With no match a fixed name still goes through the size, load and extract calls.
    const char* name = r.found ? r.name : "a.bin";
    r.size = ZipEntrySize(name, archive);
    if (uint8_t* block = ZipLoadEntry(name, archive)) {
        r.loaded = true;
        // The block comes without a length, so ZipEntrySize must not exceed it.
        r.member.assign(block, block + r.size);
        std::free(block);
    }
    // Zero-filled because all 4096 bytes are compared, even those past a short member.
    r.into.assign(4096, 0);
    r.extracted = ZipExtractInto(name, archive, r.into.data(), static_cast<uint32_t>(r.into.size()));
    return r;
}

bool Same(const Result& a, const Result& b) {
    return a.found == b.found && std::strcmp(a.name, b.name) == 0 && a.size == b.size &&
           a.loaded == b.loaded && a.member == b.member && a.extracted == b.extracted && a.into == b.into;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = FuzzWriteFile("archive.zip", data, size);
    for (const char* extension : {".bin", ".smd", ".sms"}) {
        const Result fromFile = Read(path.c_str(), extension);
        BuiltInArchive.Data = data;
        BuiltInArchive.Length = static_cast<uint32_t>(size);
        const Result fromMemory = Read(nullptr, extension);
        BuiltInArchive = {};
        if (!Same(fromFile, fromMemory)) std::abort();
    }
    return 0;
}
