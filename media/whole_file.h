// media/whole_file.h: whole-file reads that tell a missing file from a failed read, and whole-file saves
// that replace the old file only once the new one is complete on disk. The loaders and savers of
// cartridges and battery RAM share them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class WholeFileResult : uint8_t {
    Ok = 0,
    Missing = 1, // the file cannot be opened
    Failed = 2,  // there, but not a regular file, or its length cannot be had or a read ended early
};

// The file's length in bytes; Missing or Failed as above.
WholeFileResult WholeFileLength(const char* path, uint64_t& length);
// Reads the file's first min(length, maxBytes) bytes into out (resized to what was read). A read that
// stops before that many bytes is Failed, and out is then empty.
WholeFileResult WholeFileRead(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes);
// Writes size bytes to a temporary file next to path, flushes it to disk and renames it over path.
// False when any step fails; the old file at path is then untouched and the temporary file removed.
// An old file that was read only up to readLimit bytes and is longer than that is never cut: its bytes
// from offset size on follow the new ones.
bool WholeFileReplace(const char* path, const uint8_t* data, size_t size, uint64_t readLimit);

// A save written piece by piece into a temporary file next to its path (path + suffix), which replaces
// the file at path only once all of it is on disk. Every saver of the system (battery RAM, states,
// ".pat" files, "Talo.ini") goes through it, and the logs through WholeFileWrite. The temporary file is
// always a new one: whatever an earlier save left at its name (a file, or a link, which is never
// followed) is removed first; a name that cannot be cleared (a folder) makes the save fail.
struct WholeFileSaveRecord {
    std::FILE* File = nullptr;
    std::string Path, Temporary;
    bool Ok = false; // every step so far succeeded
};
// Creates the temporary file; false when it cannot be made (nothing is left behind).
bool WholeFileBegin(WholeFileSaveRecord& save, const char* path, const char* suffix = ".tmp");
// Appends; after a failed write the save only fails (false).
bool WholeFileAppend(WholeFileSaveRecord& save, const void* data, size_t size);
// Flushes the temporary file to disk, closes it, renames it over the path and syncs the folder. False
// when a step up to the rename failed: the old file at the path is then untouched and the temporary file
// removed.
bool WholeFileCommit(WholeFileSaveRecord& save);

// The three steps every write to disk takes, with errno set on failure: a write (the bytes written, fewer
// than size when it failed), the flush of the stream to the disk, and the rename.
size_t WholeFileWrite(std::FILE* file, const void* data, size_t size);
bool WholeFileSync(std::FILE* file);
bool WholeFileRename(const char* from, const char* to);

// Faults the steps above take on when a test asks for them (all clear in the running program): the
// FailWrite-th write from now fails as WriteFault says, a flush or a rename fails with EIO.
enum class WholeFileFault : uint8_t {
    ShortWrite = 0, // half the bytes reach the file, then ENOSPC
    DiskFull = 1,   // nothing is written: ENOSPC
    IoError = 2,    // nothing is written: EIO
};
struct WholeFileFaultsRecord {
    uint32_t FailWrite = 0; // 1 the next write, 2 the one after, ...; 0 none
    WholeFileFault WriteFault = WholeFileFault::DiskFull;
    bool FailSync = false;
    bool FailRename = false;
    uint32_t Writes = 0; // writes counted since FailWrite was set
};
extern WholeFileFaultsRecord WholeFileFaults; // owned by whole_file.cpp

// The part of a path after its last '/' or '\'.
const char* WholeFileBaseName(const char* path);
// Composes folder + '/' + the file name of imagePath without its extension + extension into out (an
// empty folder names the current one). False, with out emptied, when the result does not fit in
// outSize bytes with its terminator.
bool WholeFileGamePath(const char* folder, const char* imagePath, const char* extension, char* out,
                       size_t outSize);
