// segacd/disc.h: the disc sources behind the emulated CD drive: a single image (".iso" or raw ".bin"), a
// CUE sheet naming a data track and audio tracks, or a real drive; the per-sector dispatch to the current
// source and the disc open, which builds the table of contents and identifies the disc from its boot sector.
#pragma once
#include <cstdint>
#include <vector>

#include "common/disc_shared.h"

// One record per track of a loaded CUE sheet, and a closing record after the last one.
struct CueTrackRecord {
    char Path[260];      // the track's file
    uint32_t SectorSize; // 2048 or 2352
    uint64_t ByteOffset; // where the track's INDEX 01 sector begins in its file
    int32_t StartLba;    // disc position of the track's INDEX 01
};
constexpr uint32_t kCueTrackRecords = 100;
extern CueTrackRecord CueTrackTable[kCueTrackRecords];
extern uint32_t CueTrackCount; // 0: no sheet loaded, or the last load failed
extern int32_t CueLeadOut;

// Connects the drive, the data controller and the disc open to the Sega CD machine (its disc hooks, the
// gate array's registers and interrupts, the tray picture). Called once at start-up.
void DiscInstall();

// Delivers the sector at the drive's position from the current source.
void DiscFetchSector();
// Builds DiscToc for the current source and sets DiscStatus; with DiscIdentifyPending also identifies the
// disc (title, region, backup-RAM file).
void DiscOpen();
// A CUE sheet read and checked, not yet the disc's: its tracks and the closing record after them.
struct CueSheetRecord {
    std::vector<CueTrackRecord> Tracks; // track count + 1 records
    int32_t LeadOut = 0;
};
// Reads the sheet at path. False, with the reason on screen, when the sheet is refused; nothing of the
// current disc changes either way.
bool CueReadSheet(const char* path, CueSheetRecord& sheet);
// Makes a sheet read by CueReadSheet the disc's track table; the open track file is closed.
void CueInstallSheet(const CueSheetRecord& sheet);
// Reads the sheet named by LastSegaCDImage into CueTrackTable. Returns false (DiscStatus := no disc,
// CueTrackCount := 0, a message shown) when the sheet is refused.
bool CueLoad();
// The sectors of a single image of size bytes in layout (0: 2048-byte, 2: raw 2352-byte sectors); 0 when
// it holds no whole sector or more than the table's 24-bit positions reach.
int32_t DiscImageSectorCount(int64_t size, uint8_t layout);
// Fill SectorBuffer with the sector at lba and set SectorReady when the drive is reading.
void CueReadSector(int32_t lba);
void ImageReadSector(int32_t lba);
// Selects the real drive and closes the image and CUE track files.
void DiscCloseImage();
// out := (top byte of msf) << 24 | ((M x 60 + S) x 75 + F - 150), msf holding F, S, M in bytes 0-2.
void DiscMsfToLba(uint32_t* out, uint32_t msf);

// The backup-RAM file name of a disc title (48 characters): the title up to its last non-space character
// (at least one), with path separators, ".." pairs, leading dots and control characters replaced by '_',
// then ".brm". Never holds a directory part.
void DiscTitleFileName(const char* title, char* out, uint32_t outSize);
