/*
 * Turns a file picked by the user into the current disc in two stages. The first fills a record
 * and checks the file named by LoadFilePath without touching the disc; the second takes that
 * record and switches the global disc state over. The dialog entry runs the second only when the
 * first succeeds, and LoadFilePath must still name the same file by then.
 */
#include "media/rom_load_segacd.h"

#include <cstdio>

#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/settings_shared.h"
#include "media/whole_file.h"

namespace {

void Refuse(const char* caption, const char* format) {
    // A very long file name is cut to fit, and the text stays terminated.
    char text[400];
    std::snprintf(text, sizeof text, format, WholeFileBaseName(LoadFilePath));
    HostMessageBox(caption, text);
}

} // namespace

bool RomChooseSegaCdDisc(RomSegaCdDiscRecord& disc) {
    if (!RomChooseSegaCdImage(disc.Kind)) return false;
    if (disc.Kind == RomSegaCdImageKind::CueSheet) return CueReadSheet(LoadFilePath, disc.Sheet);
    // The length is tested before the kind, so a file that cannot be opened is reported as that
    // and not as a wrong format.
    uint64_t size = 0;
    switch (WholeFileLength(LoadFilePath, size)) {
    case WholeFileResult::Ok: break;
    case WholeFileResult::Missing: Refuse("Image not found", "The file %s cannot be opened."); return false;
    case WholeFileResult::Failed: Refuse("Image not found", "The file %s cannot be read."); return false;
    }
    if (disc.Kind == RomSegaCdImageKind::Refused) {
        Refuse("Not a SegaCD Image", "The file %s is not a SegaCD disc image.");
        return false;
    }
    // Has to agree with the layout set on install, or the sector count is checked for a different
    // layout.
    const uint8_t layout = disc.Kind == RomSegaCdImageKind::Image2048 ? 0 : 2;
    if (DiscImageSectorCount(static_cast<int64_t>(size), layout) == 0) {
        Refuse("Not a SegaCD Image", "The file %s holds no whole sector of a disc.");
        return false;
    }
    return true;
}

void RomInstallSegaCdDisc(const RomSegaCdDiscRecord& disc) {
    DiscCloseImage();
    RomKeepChosenPath(LastSegaCDImage);
    if (disc.Kind == RomSegaCdImageKind::CueSheet) {
        CueInstallSheet(disc.Sheet);
        DiscSource = DiscSourceKind::Cue;
        return;
    }
    DiscImageLayout = disc.Kind == RomSegaCdImageKind::Image2048 ? 0 : 2;
    DiscSource = DiscSourceKind::Image;
}

int RomOpenSegaCdImageDialog() {
    RomSegaCdDiscRecord disc;
    if (!RomChooseSegaCdDisc(disc)) return 0;
    RomInstallSegaCdDisc(disc);
    return 1;
}
