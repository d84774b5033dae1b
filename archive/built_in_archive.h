// archive/built_in_archive.h: the ZIP archive stored inside the program (the tray picture, the about
// sound, the TV-static noise and the Game Gear border). The ZIP reader opens it for a null path.
#pragma once
#include <cstdint>

struct BuiltInArchiveRecord {
    const uint8_t* Data = nullptr; // the archive's bytes; null with Length 0 while none is linked in
    uint32_t Length = 0;
};
extern BuiltInArchiveRecord BuiltInArchive; // owned by built_in_archive.cpp
