/*
 * Defines the shared disc state as it stands with no disc, and manages the heap-allocated table of
 * contents.
 */
#include "common/disc_shared.h"

#include <new>

DiscSourceKind DiscSource = DiscSourceKind::Drive;
uint8_t DiscImageLayout = 0;
uint8_t DiscStatus = kDiscStatusNoDisc;
uint32_t* DiscToc = nullptr;
alignas(256) uint8_t SectorBuffer[kSectorBufferSize];
std::atomic<uint8_t> SectorReady{0};
uint8_t DiscIdentifyPending = 0;
uint8_t CdTrayPicture[kCdTrayPictureWidth * kCdTrayPictureHeight];

void DiscTocFree() {
    delete[] DiscToc;
    DiscToc = nullptr;
}

uint32_t* DiscTocAllocate(uint32_t count) {
    DiscTocFree();
    // The old table is already freed here, so a count of 0 or 100 leaves no table at all.
    if (count < 1 || count > kDiscMaxTracks) return nullptr;
    DiscToc = new (std::nothrow) uint32_t[count + 4]();
    return DiscToc;
}

uint32_t DiscTocTrackCount() {
    return DiscToc ? (DiscToc[0] & 0xFF) : 0;
}
