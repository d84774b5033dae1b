// The disc open: the table of contents of the current source and, after a hard reset, the disc's
// identification from its boot sector (title, region, backup-RAM file).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/disc_links.h"
#include "common/regular_file.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/cd_drive.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "segacd/disc_internal.h"

namespace {

// Opens the current source and works out which disc it holds. DiscOpen drops the old table of
// contents and hands over to the opener for DiscSource; the image and sheet openers fill the new
// table themselves, the drive's is left to AspiOpenDisc. While DiscIdentifyPending is set, the
// opener also puts this placeholder in GameName, clears the flag, brings the boot sector into
// SectorBuffer and calls Identify. An open that fails before that point leaves the flag set, so
// the next one still identifies its disc.
constexpr char kNoName[] = "NO NAME                                         ";
static_assert(sizeof kNoName == 49);

// Judges whatever SectorBuffer holds, so sector 0 must have been read just before. Without "SEGA"
// and an M or G in the sixth place the placeholder title stays and the backup-RAM file is left as
// it was.
void Identify() {
    const uint8_t* s = SectorBuffer;
    if (std::memcmp(s + 0x100, "SEGA", 4) != 0 || (s[0x105] != 'M' && s[0x105] != 'G')) {
        DiscHostLinks.UpdateTitle();
        return;
    }
    uint8_t region;
    switch (s[0x20B]) {
    case 0xA1: region = static_cast<uint8_t>(Country::Japan); break;
    case 0x64: region = static_cast<uint8_t>(Country::Europe); break;
    default: region = static_cast<uint8_t>(Country::Usa); break;
    }
    std::memcpy(GameName, s + 0x150, 48);
    GameName[48] = 0;
    DiscHostLinks.SanitizeGameName();
    // The country is settled before the file name is built, because the shared name below depends
    // on CurrentCountry.
    if (CountryAutoDetect && region != CurrentCountry) DiscHostLinks.SelectMachineForCountry(region);

    BatteryRamFile.Owner = MachineKind::SegaCd;
    DiscHostLinks.BramFormat(0);
    char name[64];
    if (BRMPerGame) {
        DiscTitleFileName(GameName, name, sizeof name);
    } else {
        // Indexed by CurrentCountry: 1 gives internal_j.brm, and a value of 3 or more falls back
        // to 'u'.
        static const char kLetters[] = "uje";
        std::snprintf(name, sizeof name, "internal_%c.brm",
                      CurrentCountry < 3 ? kLetters[CurrentCountry] : 'u');
    }
    const int n = std::snprintf(BatteryRamFile.Path, sizeof BatteryRamFile.Path, "%s/%s", BRMFiles, name);
    // A truncated path would name some other file, so it is emptied instead.
    if (n < 0 || static_cast<size_t>(n) >= sizeof BatteryRamFile.Path) BatteryRamFile.Path[0] = 0;
    DiscHostLinks.SramLoad();
    DiscHostLinks.UpdateTitle();
}

void OpenImage() {
    DiscCloseFile(DiscImageFile.File);
    DiscImageFile.File = RegularFileOpen(LastSegaCDImage);
    if (!DiscImageFile.File) {
        DiscStatus = kDiscStatusNoDisc;
        return;
    }
    int64_t size = 0;
    // A failed seek leaves 0 and a failed ftello gives -1; both come out as zero sectors below and
    // end as no disc.
    if (fseeko(DiscImageFile.File, 0, SEEK_END) == 0) size = ftello(DiscImageFile.File);
    const int32_t sectors = DiscImageSectorCount(size, DiscImageLayout);
    if (sectors == 0) {
        DiscCloseFile(DiscImageFile.File);
        DiscStatus = kDiscStatusNoDisc;
        return;
    }
    // Must be set before ImageReadSector, which clamps positions to it.
    DiscImageFile.SectorCount = sectors;
    uint32_t* toc = DiscTocAllocate(1);
    if (!toc) {
        DiscStatus = kDiscStatusNoDisc;
        return;
    }
    DiscStatus = 0;
    // Layout: track count, lead-out, one start per track, lead-out again, end mark. The only track
    // is data and starts at 0.
    toc[0] = 1;
    toc[1] = static_cast<uint32_t>(sectors);
    toc[2] = kDiscTocDataFlag;
    toc[3] = static_cast<uint32_t>(sectors);
    toc[4] = kDiscTocEndMark;
    DiscImageFile.LastLba = -1;
    if (DiscIdentifyPending) {
        std::memcpy(GameName, kNoName, sizeof kNoName);
        DiscIdentifyPending = 0;
        // With reading off, ImageReadSector fills SectorBuffer but does not raise SectorReady.
        CddState.CddReading = 0;
        ImageReadSector(0);
        Identify();
    }
    DiscImageFile.LastLba = -1;
    DiscSource = DiscSourceKind::Image;
}

void OpenCue() {
    if (CueTrackCount == 0) {
        DiscStatus = kDiscStatusNoDisc;
        return;
    }
    uint32_t* toc = DiscTocAllocate(CueTrackCount);
    if (!toc) {
        DiscStatus = kDiscStatusNoDisc;
        return;
    }
    DiscStatus = 0;
    const uint32_t count = CueTrackCount;
    toc[0] = count;
    toc[1] = static_cast<uint32_t>(CueLeadOut);
    toc[2] = kDiscTocDataFlag;
    // Tracks after the first carry no data flag. With three tracks, entries 3 and 4 are starts, 5
    // is the lead-out and 6 the end mark.
    for (uint32_t i = 1; i < count; ++i)
        toc[2 + i] = static_cast<uint32_t>(CueTrackTable[i].StartLba) & 0xFFFFFF;
    toc[count + 2] = static_cast<uint32_t>(CueLeadOut);
    toc[count + 3] = kDiscTocEndMark;
    CueTrackFile.LastLba = -1;
    if (DiscIdentifyPending) {
        std::memcpy(GameName, kNoName, sizeof kNoName);
        DiscIdentifyPending = 0;
        CddState.CddReading = 0;
        CddState.CddTrack = 1;
        CueTrackFile.Track = -1;
        CueReadSector(0);
        CueTrackFile.LastLba = -1;
        // Set again so that the drive begins at track 1 whatever the boot-sector read left behind.
        CddState.CddTrack = 1;
        CueTrackFile.Track = -1;
        Identify();
    }
}

// The flag is cleared before the boot sector is read, so a failed read keeps the placeholder title
// and is not retried by the next open.
void OpenDrive() {
    if (!AspiOpenDisc() || !DiscIdentifyPending) return;
    std::memcpy(GameName, kNoName, sizeof kNoName);
    DiscIdentifyPending = 0;
    // Only a boot-sector read that completed is taken for the disc's identity.
    if (AspiReadBootSector()) Identify();
}

} // namespace

// A trailing partial sector is dropped: 5000 bytes in layout 0 give 2.
int32_t DiscImageSectorCount(int64_t size, uint8_t layout) {
    const int64_t sectors = size / (layout == 0 ? 2048 : 2352);
    // An image without one whole sector is no disc; positions stay within the table's 24 bits.
    return sectors < 1 || sectors > 0x00FFFFFF ? 0 : static_cast<int32_t>(sectors);
}

// 00:02:00 gives 0; earlier times wrap within 24 bits, so 00:00:00 gives 0xFFFF6A and the top byte
// stays intact.
void DiscMsfToLba(uint32_t* out, uint32_t msf) {
    const uint32_t f = msf & 0xFF, s = (msf >> 8) & 0xFF, m = (msf >> 16) & 0xFF;
    *out = (msf & 0xFF000000u) | (((m * 60 + s) * 75 + f - 150) & 0x00FFFFFF);
}

void DiscOpen() {
    AspiEmptySlots();
    CddState.CddPlayFlags = 0;
    DiscTocFree();
    switch (DiscSource) {
    case DiscSourceKind::Image: OpenImage(); break;
    case DiscSourceKind::Cue: OpenCue(); break;
    default: OpenDrive(); break;
    }
}

void DiscFetchSector() {
    switch (DiscSource) {
    case DiscSourceKind::Image: ImageReadSector(CddState.CddLba); break;
    case DiscSourceKind::Cue: CueReadSector(CddState.CddLba); break;
    default: AspiFetchSector(CddState.CddLba); break;
    }
}

// The remembered positions are cleared too, so that a later open cannot take a stale SectorBuffer
// for its own sector.
void DiscCloseImage() {
    DiscSource = DiscSourceKind::Drive;
    DiscCloseFile(DiscImageFile.File);
    DiscCloseFile(CueTrackFile.File);
    CueTrackFile.Track = -1;
    CueTrackFile.LastLba = -1;
    DiscImageFile.LastLba = -1;
}

// An empty title keeps its terminator as the one character, which then becomes '_', giving
// "_.brm".
void DiscTitleFileName(const char* title, char* out, uint32_t outSize) {
    int last = 0;
    for (int i = 0; i < 48 && title[i]; ++i)
        if (title[i] != ' ') last = i;
    std::string name(title, static_cast<size_t>(last + 1));
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\') name[i] = '_';
    }
    // Both dots of a pair go at once, so "A...B" becomes "A__.B".
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '.' && name[i + 1] == '.') name[i] = name[i + 1] = '_';
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i)
        name[i] = '_';
    std::snprintf(out, outSize, "%s.brm", name.c_str());
}
