// The single-image source: ".iso" with 2048-byte sectors or a raw ".bin" with 2352-byte sectors, of which
// only the data track's user data is read.
#include <cstring>

#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "segacd/disc_internal.h"

DiscImageFileRecord DiscImageFile = {nullptr, 0, -1};

void DiscReadAt(std::FILE* file, int64_t offset, uint8_t* dst, uint32_t length) {
    size_t got = 0;
    if (file && offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0)
        got = std::fread(dst, 1, length, file);
    if (got < length) std::memset(dst + got, 0, length - got);
}

void DiscCloseFile(std::FILE*& file) {
    if (file) std::fclose(file);
    file = nullptr;
}

void ImageReadSector(int32_t lba) {
    if (lba != DiscImageFile.LastLba) {
        DiscImageFile.LastLba = lba;
        int64_t sector = lba < 0 ? 0 : lba;
        if (sector >= DiscImageFile.SectorCount) sector = DiscImageFile.SectorCount - 1;
        if (sector < 0) sector = 0;
        const int64_t offset = DiscImageLayout == 0 ? sector * 2048 : sector * 2352 + 16;
        DiscReadAt(DiscImageFile.File, offset, SectorBuffer, 2048);
    }
    if (CddState.CddReading) SectorReady = 1;
}
