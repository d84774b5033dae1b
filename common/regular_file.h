// common/regular_file.h: the one way every reader opens a file that the user names or the program keeps
// (BIOS images, ROMs and archives, disc images and CUE sheets, battery files, states, patch files, the
// settings). The open never waits, and only a regular file is taken: a FIFO, a device or a folder is
// refused as a file that cannot be opened, so no path can stop the program in a read.
#pragma once
#include <cstdio>

// Opens path as a buffered C file in a reading mode ("rb", or "r+b" to update it). Null, with errno set
// (EISDIR for a folder, ENXIO for any other file that is not a regular one), when it cannot be opened or
// is not a regular file.
std::FILE* RegularFileOpen(const char* path, const char* mode = "rb");
