// tests/tools/frame_capture.h: turns the frame the VDP left in the line records into an RGB picture, the
// way the host's frame renderers read them, and writes pictures as PNG and sound as WAV files. Used by
// the headless runner and by the machine tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels; // RGB, 3 bytes per pixel, row after row

    uint32_t At(int x, int y) const; // 0xRRGGBB
    int DistinctColours(int x0, int y0, int x1, int y1) const;
};

// The current frame: 320x240, or 320x480 while the frame is in interlace mode 2. Applies the frame's
// palette-change records line by line, as a renderer does (so call it once per frame).
RgbPicture CaptureFrame();
// For a frame that is not captured: applies its palette-change records without drawing, as a renderer
// does for a frame it skips, so that the next capture starts from the same colours.
void PassFrame();

bool WritePng(const RgbPicture& picture, const std::string& path);
// 16-bit stereo PCM, interleaved left/right.
bool WriteWav(const std::vector<int16_t>& samples, int rate, const std::string& path);
