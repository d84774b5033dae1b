/*
 * Rebuilds a frame as RGB pixels from the VDP's line records and the global colour table, and
 * saves pictures and sound to disk. Rows are handled from top to bottom, and a row's palette
 * changes go into the colour banks before it is drawn, so they colour that row and those below.
 * Applying a record clears its flags, so a record takes effect once and the banks carry over to
 * the next frame. The file writers return false when the file cannot be opened or closed.
 */
#include "tests/tools/frame_capture.h"

#include <png.h>

#include <cstdio>
#include <set>

#include "common/picture.h"
#include "common/shared_state.h"
#include "genesis/vdp.h"

// The coordinates must lie inside the picture; they are not checked here.
uint32_t RgbPicture::At(int x, int y) const {
    const uint8_t* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}

// The right and bottom edges are exclusive, so an empty rectangle gives 0.
int RgbPicture::DistinctColours(int x0, int y0, int x1, int y1) const {
    std::set<uint32_t> colours;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            colours.insert(At(x, y));
    return static_cast<int>(colours.size());
}

namespace {

// A surface colour (RGB 5-6-5, or 5-5-5) widened to 8 bits per component.
void ToRgb(uint16_t c, uint8_t* out) {
    // The low bits are left at 0 rather than filled, so full white comes out as 248 per component,
    // or 252 for a 6-bit green.
    if (DisplayFormat == 1) {
        out[0] = static_cast<uint8_t>(((c >> 10) & 31) << 3);
        out[1] = static_cast<uint8_t>(((c >> 5) & 31) << 3);
        out[2] = static_cast<uint8_t>((c & 31) << 3);
    } else {
        out[0] = static_cast<uint8_t>(((c >> 11) & 31) << 3);
        out[1] = static_cast<uint8_t>(((c >> 5) & 63) << 2);
        out[2] = static_cast<uint8_t>((c & 31) << 3);
    }
}

// Spreads one record's palette changes into the colour banks, as a frame renderer does.
void ApplyPaletteRecord(uint32_t* record) {
    // The first word speaks for the whole record: with neither flag set there, the other entries
    // are not looked at.
    if (!(record[0] & (kLinePaletteEntryFlag | kLinePaletteRecordFlag))) return;
    for (int n = 0; n < kColourBankEntries; ++n) {
        if (!(record[n] & kLinePaletteEntryFlag)) continue;
        VdpStoreColour(static_cast<unsigned>(n), record[n]);
        record[n] &= ~kLinePaletteFlagMask;
    }
    // Entry 0 may carry the record flag without a colour of its own; the loop skips it then, so
    // its flags are cleared here.
    record[0] &= ~kLinePaletteFlagMask;
}

void DrawRow(const LineRecord& line, uint8_t* row) {
    // The low 7 bits of the head are the width in 8-pixel cells and bit 7 selects the second
    // colour bank. 32 cells make 256 pixels, centred between black borders of 32; 40 cells fill
    // the row.
    const int cells = line.Head & 0x7F;
    const int base = (line.Head & 0x80) ? 256 : 0;
    const int width = cells * 8 > 320 ? 320 : cells * 8;
    const int left = (320 - width) / 2;
    for (int x = 0; x < 320; ++x) {
        uint8_t* out = row + x * 3;
        if (x < left || x >= left + width) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        const uint32_t entry = ColourTable[base + line.Pixels[x - left]];
        ToRgb(static_cast<uint16_t>(entry), out);
    }
}

} // namespace

RgbPicture CaptureFrame() {
    RgbPicture picture;
    const bool interlaced = VdpInterlaceMode2 & 1;
    picture.Width = 320;
    picture.Height = interlaced ? 480 : 240;
    picture.Pixels.assign(static_cast<size_t>(picture.Width) * picture.Height * 3, 0);
    for (int y = 0; y < picture.Height; ++y) {
        const int paletteRow = interlaced ? y / 2 : y;
        // In interlace two picture rows share one record: rows 10 and 11 both use record 5,
        // applied at row 10.
        if (!interlaced || (y & 1) == 0) ApplyPaletteRecord(LinePaletteChanges[paletteRow]);
        DrawRow(LineBuffer[y], &picture.Pixels[static_cast<size_t>(y) * picture.Width * 3]);
    }
    return picture;
}

void PassFrame() {
    for (int row = 0; row < kFrameLines; ++row)
        ApplyPaletteRecord(LinePaletteChanges[row]);
}

bool WritePng(const RgbPicture& picture, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // also ends in this cleanup and returns false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.Width, picture.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.Height; ++y) {
        png_write_row(png, &picture.Pixels[static_cast<size_t>(y) * picture.Width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered data, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

namespace {
// Writes the low byte first whatever the host's byte order: 0x1234 in 2 bytes becomes 34 12.
void PutLe(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}
} // namespace

bool WriteWav(const std::vector<int16_t>& samples, int rate, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fputs("RIFF", f);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    PutLe(f, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", f);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2); // PCM
    PutLe(f, 2, 2); // stereo
    PutLe(f, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 2 channels of 2 bytes make 4 per frame, so 44100 Hz gives 176400.
    PutLe(f, static_cast<uint32_t>(rate) * 4, 4);
    PutLe(f, 4, 2);
    PutLe(f, 16, 2);
    std::fputs("data", f);
    PutLe(f, dataBytes, 4);
    for (int16_t s : samples)
        PutLe(f, static_cast<uint16_t>(s), 2);
    return std::fclose(f) == 0;
}
