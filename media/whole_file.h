// media/whole_file.h: whole-file reads that tell a missing file from a failed read, and whole-file saves
// that replace the old file only once the new one is complete on disk. The loaders and savers of
// cartridges and battery RAM share them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class WholeFileResult : uint8_t {
    Ok = 0,
    Missing = 1, // the file cannot be opened
    Failed = 2,  // opened, but its length cannot be had or a read ended early
};

// The file's length in bytes; Missing or Failed as above.
WholeFileResult WholeFileLength(const char* path, uint64_t& length);
// Reads the file's first min(length, maxBytes) bytes into out (resized to what was read). A read that
// stops before that many bytes is Failed, and out is then empty.
WholeFileResult WholeFileRead(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes);
// Writes size bytes to a temporary file next to path, flushes it to disk and renames it over path.
// False when any step fails; the old file at path is then untouched and the temporary file removed.
bool WholeFileReplace(const char* path, const uint8_t* data, size_t size);

// The part of a path after its last '/' or '\'.
const char* WholeFileBaseName(const char* path);
// Composes folder + '/' + the file name of imagePath without its extension + extension into out (an
// empty folder names the current one). False, with out emptied, when the result does not fit in
// outSize bytes with its terminator.
bool WholeFileGamePath(const char* folder, const char* imagePath, const char* extension, char* out,
                       size_t outSize);
