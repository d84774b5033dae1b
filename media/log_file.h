// media/log_file.h: the checked file writes that the VGM and WAV logs share. Every write is unbuffered
// and checked; the count of bytes known to be on disk lets a log that fails part-way cut the file back to
// its last complete write before it fills in its header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct LogFileState {
    std::string Path;
    uint64_t Written = 0; // bytes confirmed on disk, from the start of the file
    bool Failed = false;  // a write was refused (the user has been told once)
};

// Creates (truncating) the file and writes its header; null when either fails (a file whose header
// could not be written is removed, when it is a plain file).
FILE* LogFileCreate(LogFileState& state, const char* path, const uint8_t* header, size_t size);
// Appends at the end; false when not every byte reached the file, the first time with a message.
bool LogFileAppend(FILE* file, LogFileState& state, const uint8_t* data, size_t size);
// Drops whatever lies past the confirmed length (the remains of a failed write).
void LogFileCutBack(FILE* file, const LogFileState& state);
// Overwrites a little-endian 32-bit field of the header.
bool LogFilePatchLe32(FILE* file, uint32_t offset, uint32_t value);
