// segacd/disc_internal.h: the image and CUE readers' file state that the disc open shares with them.
#pragma once
#include <cstdint>
#include <cstdio>

struct DiscImageFileRecord {
    std::FILE* File;     // the open image, null for none
    int32_t SectorCount; // file size / sector size
    int32_t LastLba;     // last position read, -1 none
};
extern DiscImageFileRecord DiscImageFile;

struct CueTrackFileRecord {
    std::FILE* File; // the open track file, null for none
    int32_t Track;   // index of the track whose file it is, -1 none
    int32_t LastLba; // last position read, -1 none
};
extern CueTrackFileRecord CueTrackFile;

// Reads length bytes at offset into dst; what the file does not hold (a negative offset, the part past its
// end, a failed read, no file) reads as zeros.
void DiscReadAt(std::FILE* file, int64_t offset, uint8_t* dst, uint32_t length);
void DiscCloseFile(std::FILE*& file);
