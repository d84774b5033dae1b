// media/rom_load_segacd.h: the Sega CD image dialog, completed with the disc side's CUE reader.
#pragma once

#include "media/rom_load.h"
#include "segacd/disc.h"

// A disc file chosen and checked; it becomes the disc only through RomInstallSegaCdDisc.
struct RomSegaCdDiscRecord {
    RomSegaCdImageKind Kind = RomSegaCdImageKind::Refused;
    CueSheetRecord Sheet; // the checked sheet, for a CueSheet
};

// The chooser, then the check of the chosen file: a ".cue" sheet must read whole; an image must have "SEGA"
// at byte 0 or 16 and hold at least one whole sector. False when cancelled, or when refused (with its
// message); nothing of the current disc, its source or LastSegaCDImage changes then.
bool RomChooseSegaCdDisc(RomSegaCdDiscRecord& disc);
// Makes a checked file the disc: the old image and track files are closed, LastSegaCDImage := LoadFilePath,
// then the CUE table (DiscSource Cue) or DiscImageLayout 0 or 2 (DiscSource Image).
void RomInstallSegaCdDisc(const RomSegaCdDiscRecord& disc);
// Both in turn: 1 when a disc was chosen and installed; 0 when cancelled or refused.
int RomOpenSegaCdImageDialog();
