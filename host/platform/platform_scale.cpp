// Nearest-neighbour scaling of the 16-bit picture into the screen's pixels: each source row is turned
// into screen pixels once, widened into the first output row that shows it, and copied into the rows
// that repeat it.
#include "host/platform/platform_scale.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

void PlatformScaleMap(int sourceSize, int targetSize, std::vector<int32_t>* map) {
    map->resize(targetSize > 0 ? static_cast<size_t>(targetSize) : 0);
    if (targetSize <= 0) return;
    // floor((2i + 1) x source / (2 x target)), stepped without a division per position.
    const int64_t denominator = 2 * static_cast<int64_t>(targetSize);
    const int64_t step = 2 * static_cast<int64_t>(sourceSize);
    int64_t numerator = sourceSize;
    int32_t at = static_cast<int32_t>(numerator / denominator);
    int64_t rest = numerator % denominator;
    for (int i = 0; i < targetSize; ++i) {
        (*map)[static_cast<size_t>(i)] = at;
        rest += step;
        while (rest >= denominator) {
            rest -= denominator;
            ++at;
        }
    }
}

namespace {

template <typename Pixel> std::vector<Pixel>& RowBuffer(PlatformScaleTables* tables);
template <> std::vector<uint16_t>& RowBuffer<uint16_t>(PlatformScaleTables* tables) {
    return tables->Row16;
}
template <> std::vector<uint32_t>& RowBuffer<uint32_t>(PlatformScaleTables* tables) {
    return tables->Row32;
}

template <typename Pixel> struct ByTable {
    const Pixel* Colours;
    Pixel operator()(uint16_t p) const { return Colours[p]; }
};
struct By565 {
    uint32_t operator()(uint16_t p) const { return PlatformRgb565To32(p); }
};
struct By555 {
    uint32_t operator()(uint16_t p) const { return PlatformRgb555To32(p); }
};
struct Kept {
    uint16_t operator()(uint16_t p) const { return p; }
};

template <typename Pixel, typename Colour>
void WidenRow(const uint16_t* source, int sourceWidth, Colour colour, Pixel* out, int targetWidth,
              const std::vector<int32_t>& mapX, Pixel* row) {
    if (targetWidth == sourceWidth) {
        for (int x = 0; x < sourceWidth; ++x)
            out[x] = colour(source[x]);
        return;
    }
    if (targetWidth % sourceWidth == 0) {
        const int factor = targetWidth / sourceWidth;
        if (factor == 2) { // the windowed Normal picture: a form the compiler vectorises
            for (int x = 0; x < sourceWidth; ++x) {
                const Pixel value = colour(source[x]);
                out[2 * x] = value;
                out[2 * x + 1] = value;
            }
            return;
        }
        for (int x = 0; x < sourceWidth; ++x) {
            const Pixel value = colour(source[x]);
            for (int k = 0; k < factor; ++k)
                *out++ = value;
        }
        return;
    }
    for (int x = 0; x < sourceWidth; ++x)
        row[x] = colour(source[x]);
    const int32_t* map = mapX.data();
    for (int x = 0; x < targetWidth; ++x)
        out[x] = row[map[x]];
}

// A repeated row of a full-screen picture goes straight to memory: the display server reads the picture
// next, not we, and a store that bypasses the cache does not first read the line it overwrites, so the
// copy moves half the data. A window's picture is small enough to stay in the cache.
constexpr size_t kStreamPictureBytes = 4u << 20;
void CopyRow(uint8_t* out, const uint8_t* from, size_t bytes, bool stream) {
#ifdef __SSE2__
    if (stream) {
        const size_t head = (16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15;
        std::memcpy(out, from, head);
        size_t at = head;
        for (; at + 64 <= bytes; at += 64) {
            const auto* s = reinterpret_cast<const __m128i*>(from + at);
            auto* d = reinterpret_cast<__m128i*>(out + at);
            _mm_stream_si128(d, _mm_loadu_si128(s));
            _mm_stream_si128(d + 1, _mm_loadu_si128(s + 1));
            _mm_stream_si128(d + 2, _mm_loadu_si128(s + 2));
            _mm_stream_si128(d + 3, _mm_loadu_si128(s + 3));
        }
        std::memcpy(out + at, from + at, bytes - at);
        return;
    }
#endif
    (void)stream;
    std::memcpy(out, from, bytes);
}

template <typename Pixel, typename Colour>
void Scale(const uint16_t* source, ptrdiff_t sourcePitch, int sourceWidth, int sourceHeight, Colour colours,
           Pixel* target, ptrdiff_t targetPitch, int targetWidth, int targetHeight,
           PlatformScaleTables* tables) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
    PlatformScaleMap(sourceWidth, targetWidth, &tables->MapX);
    PlatformScaleMap(sourceHeight, targetHeight, &tables->MapY);
    std::vector<Pixel>& rowBuffer = RowBuffer<Pixel>(tables);
    rowBuffer.resize(static_cast<size_t>(sourceWidth));
    Pixel* row = rowBuffer.data();
    const size_t rowBytes = static_cast<size_t>(targetWidth) * sizeof(Pixel);
    const bool stream = rowBytes * static_cast<size_t>(targetHeight) >= kStreamPictureBytes;
    auto* out = reinterpret_cast<uint8_t*>(target);
    const auto* in = reinterpret_cast<const uint8_t*>(source);
    int32_t shown = -1;
    const uint8_t* previous = nullptr;
    for (int y = 0; y < targetHeight; ++y, out += targetPitch) {
        const int32_t sourceRow = tables->MapY[static_cast<size_t>(y)];
        if (sourceRow == shown) {
            CopyRow(out, previous, rowBytes, stream);
            continue;
        }
        WidenRow(reinterpret_cast<const uint16_t*>(in + sourceRow * sourcePitch), sourceWidth, colours,
                 reinterpret_cast<Pixel*>(out), targetWidth, tables->MapX, row);
        shown = sourceRow;
        previous = out;
    }
#ifdef __SSE2__
    if (stream) _mm_sfence(); // the streamed rows are in memory before anyone reads the picture
#endif
}

} // namespace

void PlatformScalePicture(const uint16_t* source, ptrdiff_t sourcePitch, int sourceWidth, int sourceHeight,
                          PlatformScaleColours form, const uint32_t* colours, uint32_t* target,
                          ptrdiff_t targetPitch, int targetWidth, int targetHeight,
                          PlatformScaleTables* tables) {
    if (form == PlatformScaleColours::Rgb565To32)
        Scale(source, sourcePitch, sourceWidth, sourceHeight, By565{}, target, targetPitch, targetWidth,
              targetHeight, tables);
    else if (form == PlatformScaleColours::Rgb555To32)
        Scale(source, sourcePitch, sourceWidth, sourceHeight, By555{}, target, targetPitch, targetWidth,
              targetHeight, tables);
    else
        Scale(source, sourcePitch, sourceWidth, sourceHeight, ByTable<uint32_t>{colours}, target, targetPitch,
              targetWidth, targetHeight, tables);
}

void PlatformScalePicture(const uint16_t* source, ptrdiff_t sourcePitch, int sourceWidth, int sourceHeight,
                          PlatformScaleColours form, const uint16_t* colours, uint16_t* target,
                          ptrdiff_t targetPitch, int targetWidth, int targetHeight,
                          PlatformScaleTables* tables) {
    if (form == PlatformScaleColours::Same16)
        Scale(source, sourcePitch, sourceWidth, sourceHeight, Kept{}, target, targetPitch, targetWidth,
              targetHeight, tables);
    else
        Scale(source, sourcePitch, sourceWidth, sourceHeight, ByTable<uint16_t>{colours}, target, targetPitch,
              targetWidth, targetHeight, tables);
}
