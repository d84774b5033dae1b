#include "media/rom_load_segacd.h"

#include "common/disc_shared.h"
#include "media/rom_load.h"
#include "segacd/disc.h"

int RomOpenSegaCdImageDialog() {
    RomSegaCdImageKind kind = RomSegaCdImageKind::Refused;
    if (!RomChooseSegaCdImage(kind)) return 0;
    switch (kind) {
    case RomSegaCdImageKind::CueSheet:
        // A refused sheet leaves no disc (and says why); the disc source is the sheet all the same.
        CueLoad();
        DiscSource = DiscSourceKind::Cue;
        return 1;
    case RomSegaCdImageKind::Image2048:
    case RomSegaCdImageKind::Image2352:
        DiscImageLayout = kind == RomSegaCdImageKind::Image2048 ? 0 : 2;
        DiscSource = DiscSourceKind::Image;
        return 1;
    default: return 0;
    }
}
