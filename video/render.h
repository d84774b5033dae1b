// video/render.h: the frame renderers as the presentation sees them. Once per shown frame, with the back
// surface locked, the host fills DisplaySurface and calls RenderFrame, which turns the frame's line
// records (LineBuffer, ColourTable, LinePaletteChanges in common/picture.h) into 16-bit pixels in
// the current render mode.
#pragma once
#include <cstdint>

// The locked back surface: its top-left pixel and the bytes from one row to the next. Pixels are 16-bit;
// pairs are stored as one 32-bit word, the left pixel in the low half. Filled by the host's presentation.
struct DisplaySurfaceRecord {
    uint8_t* Pixels;
    int32_t Pitch;
};
extern DisplaySurfaceRecord DisplaySurface;

// The rectangle of the surface that holds the picture; the blit or flip shows it.
struct DisplaySourceRectRecord {
    int32_t Left, Top, Right, Bottom;
};
extern DisplaySourceRectRecord DisplaySourceRect;

// Each render path has a code. SurfaceClearState holds the code of the path whose whole-surface clear
// is done; a path that finds another value clears its area and counts the frame in SurfaceClearCounter,
// taking the state over when the counter reaches a multiple of four. Whoever changes what the surface
// shows outside the renderers stores a value no path of the coming mode uses (0x7F when a machine stops,
// CurrentRenderMode ^ 1 otherwise) and sets the counter to 0: the next path then clears four frames.
extern uint8_t SurfaceClearState;
extern uint8_t SurfaceClearCounter;

constexpr uint8_t kRenderPathSingle = 0x00; // both Normal paths
constexpr uint8_t kRenderPathDouble = 0x01;
constexpr uint8_t kRenderPathDoubleInterlaced = 0x81;
constexpr uint8_t kRenderPathScanlines = 0x02;
constexpr uint8_t kRenderPathScanlinesInterlaced = 0x82;
constexpr uint8_t kRenderPathTv = 0x03;
constexpr uint8_t kRenderPathTvInterlaced = 0x83;
constexpr uint8_t kSurfaceClearMachineStopped = 0x7F;

// Draws the frame in the path of CurrentRenderMode (common/render_settings.h) and of bit 0 of
// VdpInterlaceMode2; any other mode value draws nothing and changes nothing.
void RenderFrame();

// Frame start of every path: palette cursor to the first record, the surface clearing, and
// DisplaySourceRect = (0, 0, width, height).
void RenderBeginFrame(uint8_t pathCode, int width, int height);
// Applies the palette record at LinePaletteCursor to the colour table and advances the cursor.
void RenderApplyLinePalette();

// The eight paths. Normal: 320x240; the others 640x480.
void RenderSingle();
void RenderSingleInterlaced();
void RenderDouble();
void RenderDoubleInterlaced();
void RenderScanlines();
void RenderScanlinesInterlaced();
void RenderTv();
void RenderTvInterlaced();

// The 640-pixel work line of the Double and Tv renderers; its content between frames means nothing.
extern uint16_t RenderScratchLine[640];
// Bit 0: which rows the interlaced Scanlines path blackens; flipped once per presented frame of it.
extern uint8_t ScanlineRowPhase;
