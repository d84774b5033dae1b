// video/osd.h: the text drawn over the picture: a five-line message log at the lower left, shown for a
// while after the last status message, and a small frames-per-second box. Both are byte images that
// change only when their text does; OsdDrawOverlay copies them onto the locked surface every frame.
#pragma once
#include <cstdint>

// Image bytes: 0 clear (the surface pixel stays), 1 ink (white), 2 right shadow, 3 lower shadow (black).
constexpr uint8_t kOsdClear = 0;
constexpr uint8_t kOsdInk = 1;
constexpr uint8_t kOsdRightShadow = 2;
constexpr uint8_t kOsdLowerShadow = 3;

constexpr int kOsdTextRowPixels = 9; // 8 glyph rows and the lower shadow
constexpr int kOsdMessageWidth = 304;
constexpr int kOsdMessageRows = 5;
constexpr int kOsdFpsWidth = 40;
constexpr uint8_t kOsdMessageFrames = 180;

// The log: text row 0 (oldest) at the top, row 4 (newest) at the bottom; rows 304 bytes apart.
extern uint8_t OsdMessageBuffer[kOsdMessageRows * kOsdTextRowPixels * kOsdMessageWidth];
extern uint8_t OsdFpsBuffer[kOsdTextRowPixels * kOsdFpsWidth];
extern uint8_t OsdMessageTimer; // presented frames left to show the log

// 8x8 glyphs for the codes 0x20-0x82, top row first, bit 7 the leftmost pixel.
constexpr int kOsdFirstCode = 0x20;
constexpr int kOsdLastCode = 0x82;
extern const uint8_t OsdFont[kOsdLastCode - kOsdFirstCode + 1][8];

// A status line into the newest row of the log (the older rows move up); the log shows for 180 frames.
void OsdPrintMessage(const char* text);
// Redraws the frames-per-second box with text (at most five characters show).
void OsdPrintFps(const char* text);
// Draws text right-aligned into the clear text row at destination of an image width bytes wide; at most
// width / 8 characters, codes outside 0x20-0x82 as "-".
void OsdDrawText(const char* text, uint8_t* destination, int width);
void OsdScrollMessages();
void OsdClearMessages();
// Once per presented frame, with the surface locked: the box (while FPSEnabled and a machine runs), then
// the log while its timer runs, placed for CurrentRenderMode.
void OsdDrawOverlay();
void OsdBlitFpsSingle();
void OsdBlitFpsDouble();
void OsdBlitFpsScanlines();
void OsdBlitMessagesSingle();
void OsdBlitMessagesDouble();
void OsdBlitMessagesScanlines();

// Makes OsdPrintMessage the target of ShowMessage; the host calls it at start-up.
void OsdInstallMessageHook();
