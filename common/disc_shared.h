// common/disc_shared.h: the Sega CD disc records that the drive, the data controller, the disc sources, the
// host's main loop and the drive overlays all read: which source feeds the drive, the disc and tray state,
// the table of contents, the one-sector buffer and its ready flag, and the tray picture.
#pragma once
#include <atomic>
#include <cstdint>

// Where the emulated drive's disc comes from.
enum class DiscSourceKind : uint8_t { Drive = 0, Image = 1, Cue = 2 };
extern DiscSourceKind DiscSource; // survives power-ups and resets
// Sector layout of a single image: 0 = 2048-byte sectors, 2 = raw 2352-byte sectors.
extern uint8_t DiscImageLayout;

// Bit 7: no disc. Bit 6: tray open. Bits 0-5: a frame counter the main loop advances while the tray is
// open; the tray picture shows while bit 4 is set. 0: a disc is present and the tray is closed.
extern uint8_t DiscStatus;
constexpr uint8_t kDiscStatusNoDisc = 0x80;
constexpr uint8_t kDiscStatusTrayOpen = 0x40;

// The table of contents: track count + 4 words, null when there is none.
//   [0] track count (1-99), [1] lead-out LBA, [2 .. count + 1] start LBA of each track in bits 0-23 with
//   bit 27 set for a data track, [count + 2] lead-out again, [count + 3] the end mark 0x00FFFFFF.
extern uint32_t* DiscToc;
constexpr uint32_t kDiscTocDataFlag = 0x08000000;
constexpr uint32_t kDiscTocEndMark = 0x00FFFFFF;
constexpr uint32_t kDiscMaxTracks = 99;
// Frees the table and empties the pointer.
void DiscTocFree();
// A zero-filled table for count tracks (1-99), replacing any previous one; null when it cannot be made.
uint32_t* DiscTocAllocate(uint32_t count);
// The track count of the table, 0 when there is none.
uint32_t DiscTocTrackCount();

// One sector's user data as the source delivers it: 2048 bytes of a data sector or 2352 bytes of an audio
// sector.
constexpr uint32_t kSectorBufferSize = 2352;
extern uint8_t SectorBuffer[kSectorBufferSize];
// 1: SectorBuffer holds the sector the drive asked for. Also set from the real drive's completion thread.
extern std::atomic<uint8_t> SectorReady;
// Set by the hard reset: the next disc open reads the boot sector and names the backup-RAM file.
extern uint8_t DiscIdentifyPending;

// The open-tray picture: 96 x 35 bytes, row by row, loaded by the Sega CD power-up.
constexpr int kCdTrayPictureWidth = 96;
constexpr int kCdTrayPictureHeight = 35;
extern uint8_t CdTrayPicture[kCdTrayPictureWidth * kCdTrayPictureHeight];
