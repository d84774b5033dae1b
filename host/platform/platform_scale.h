// host/platform/platform_scale.h: the picture scaled to the window, nearest neighbour, straight into
// pixels of the screen's own format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What one scale keeps between frames so that presenting allocates nothing once sizes settle.
struct PlatformScaleTables {
    std::vector<int32_t> MapX, MapY; // source column of each output column, source row of each output row
    std::vector<uint16_t> Row16;     // one source row in the screen's pixels (16-bit screens)
    std::vector<uint32_t> Row32;     // the same for 32-bit screens
};

// For each of targetSize output positions, the source position whose centre lies nearest the output
// position's centre: floor((i + 1/2) x sourceSize / targetSize).
void PlatformScaleMap(int sourceSize, int targetSize, std::vector<int32_t>* map);

// How a source pixel becomes the screen's: through the 65536-entry table, or by a rule that the caller has
// found the table to follow (the fields widened by repeating their top bits, or the pixel kept).
enum class PlatformScaleColours : uint8_t { Table, Rgb565To32, Rgb555To32, Same16 };

// The 32-bit screen pixel that widening each field of a 5-6-5 or 5-5-5 pixel by its top bits gives.
constexpr uint32_t PlatformRgb565To32(uint32_t p) {
    const uint32_t r = p >> 11, g = p >> 5 & 63, b = p & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}
constexpr uint32_t PlatformRgb555To32(uint32_t p) {
    const uint32_t r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}

// Scales a 16-bit picture (pitch in bytes) to targetWidth x targetHeight. colours holds the screen's pixel
// for each of the 65536 source pixels; form says whether a rule gives the same. Rows that repeat a source row
// are copied, and a whole-number widening repeats each pixel without a column table.
void PlatformScalePicture(const uint16_t* source, ptrdiff_t sourcePitch, int sourceWidth, int sourceHeight,
                          PlatformScaleColours form, const uint32_t* colours, uint32_t* target,
                          ptrdiff_t targetPitch, int targetWidth, int targetHeight,
                          PlatformScaleTables* tables);
void PlatformScalePicture(const uint16_t* source, ptrdiff_t sourcePitch, int sourceWidth, int sourceHeight,
                          PlatformScaleColours form, const uint16_t* colours, uint16_t* target,
                          ptrdiff_t targetPitch, int targetWidth, int targetHeight,
                          PlatformScaleTables* tables);
