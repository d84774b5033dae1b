// tests/video/render_support.h: a surface with a pitch wider than the picture and a row below it, and
// small builders for line records and colours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kUntouched = 0xA5A5; // what every surface pixel holds before a test draws

class TestSurface {
  public:
    static constexpr int kPadPixels = 24; // pixels beyond the picture on each row

    TestSurface(int width, int height);
    uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * pitchPixels_ + x]; }
    std::vector<uint16_t> Row(int y, int from, int count) const;
    void Fill(uint16_t value); // the whole buffer, padding included
    void Attach();             // points DisplaySurface at the buffer
    // No pixel outside width x height (padding and the row below) has changed.
    bool OutsideUntouched() const;

  private:
    int width_, height_, pitchPixels_;
    std::vector<uint16_t> pixels_;
};

// Clean picture state: records, colour table and palette records zero, Rgb565, no interlace, the
// clearing of every path done (SurfaceClearState matching the path is the caller's choice).
void ResetPicture();
// Line record r with the head byte and every index byte set to value.
void SetLine(int record, uint8_t head, uint8_t value);
// Stores colour n into all eight banks as a palette writer would.
void SetColour(unsigned n, uint16_t colour);
// Records a palette write of colour n into palette record k, as the VDP does while a line is drawn.
void RecordPaletteWrite(int k, unsigned n, uint16_t colour);
