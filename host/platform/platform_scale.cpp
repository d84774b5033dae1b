// Nearest-neighbour scaling of the 16-bit picture into the screen's pixels: each source row is turned
// into screen pixels once, widened into the first output row that shows it, and copied into the rows
// that repeat it.
#include "host/platform/platform_scale.h"

#include <cstring>
#include <type_traits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/host_cpu.h"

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

// The fields widened in 16-bit lanes, where the compiler's own widening to 32-bit lanes first would do
// half the pixels per instruction: each output byte is its field shifted to the top and its top bits
// repeated below. Each 32-bit pixel is then the blue-green word and the red word with the alpha byte.
// Eight pixels go at a time with SSE2, sixteen with AVX2 where the host has it; the widening itself is
// written once for both widths.
#ifdef __SSE2__
using Words8 = uint16_t __attribute__((vector_size(16)));
using Words16 = uint16_t __attribute__((vector_size(32)));

template <typename Rule> struct Fields;
template <> struct Fields<By565> {
    template <typename Words>
    [[gnu::always_inline]] static inline void Widen(Words p, Words* blueGreen, Words* alphaRed) {
        const Words r = ((p >> 8) & 0xF8) | (p >> 13);
        const Words g = ((p >> 3) & 0xFC) | ((p >> 9) & 0x03);
        const Words b = ((p << 3) & 0xF8) | ((p >> 2) & 0x07);
        *blueGreen = b | g << 8;
        *alphaRed = r | 0xFF00;
    }
};
template <> struct Fields<By555> {
    template <typename Words>
    [[gnu::always_inline]] static inline void Widen(Words p, Words* blueGreen, Words* alphaRed) {
        const Words r = ((p >> 7) & 0xF8) | ((p >> 12) & 0x07);
        const Words g = ((p >> 2) & 0xF8) | ((p >> 7) & 0x07);
        const Words b = ((p << 3) & 0xF8) | ((p >> 2) & 0x07);
        *blueGreen = b | g << 8;
        *alphaRed = r | 0xFF00;
    }
};

// The words of each pixel side by side, within each 128-bit half: `low` holds the first half of each
// half's pixels, `high` the second.
inline void Interleave(__m128i blueGreen, __m128i alphaRed, __m128i* low, __m128i* high) {
    *low = _mm_unpacklo_epi16(blueGreen, alphaRed);
    *high = _mm_unpackhi_epi16(blueGreen, alphaRed);
}
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] inline void Interleave(__m256i blueGreen, __m256i alphaRed, __m256i* low,
                                               __m256i* high) {
    *low = _mm256_unpacklo_epi16(blueGreen, alphaRed);
    *high = _mm256_unpackhi_epi16(blueGreen, alphaRed);
}
#endif

// The 32-bit pixels of the group of source pixels at `in`, a vector's worth (Words), interleaved.
template <typename Rule, typename Words, typename Vector>
[[gnu::always_inline]] inline void WidenGroup(const uint16_t* in, Vector* low, Vector* high) {
    Words p, blueGreen, alphaRed;
    std::memcpy(&p, in, sizeof p);
    Fields<Rule>::Widen(p, &blueGreen, &alphaRed);
    Interleave(Vector(blueGreen), Vector(alphaRed), low, high);
}

// A row at one or two output pixels per source pixel, from source pixel `from` on; returns how far it
// got (from plus a multiple of eight), the rest being left to the rule one at a time.
template <typename Rule>
int WidenLanes(const uint16_t* source, int from, int sourceWidth, uint32_t* out, int factor) {
    int x = from;
    auto* to = reinterpret_cast<__m128i*>(out + factor * x);
    for (; x + 8 <= sourceWidth; x += 8) {
        __m128i low, high;
        WidenGroup<Rule, Words8>(source + x, &low, &high);
        if (factor == 1) {
            _mm_storeu_si128(to++, low);
            _mm_storeu_si128(to++, high);
        } else {
            _mm_storeu_si128(to++, _mm_unpacklo_epi32(low, low));
            _mm_storeu_si128(to++, _mm_unpackhi_epi32(low, low));
            _mm_storeu_si128(to++, _mm_unpacklo_epi32(high, high));
            _mm_storeu_si128(to++, _mm_unpackhi_epi32(high, high));
        }
    }
    return x;
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time. The 256-bit unpacks work within each 128-bit half, so the halves of the
// results hold pixels 0-3 and 8-11, and 4-7 and 12-15, and are put in order as they are stored.
template <typename Rule>
[[gnu::target("avx2")]] int WidenLanesWide(const uint16_t* source, int sourceWidth, uint32_t* out,
                                           int factor) {
    int x = 0;
    auto* to = reinterpret_cast<__m256i*>(out);
    for (; x + 16 <= sourceWidth; x += 16) {
        __m256i low, high;
        WidenGroup<Rule, Words16>(source + x, &low, &high);
        if (factor == 1) {
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(low, high, 0x31));
        } else {
            const __m256i lowPairs = _mm256_unpacklo_epi32(low, low),
                          lowRest = _mm256_unpackhi_epi32(low, low);
            const __m256i highPairs = _mm256_unpacklo_epi32(high, high);
            const __m256i highRest = _mm256_unpackhi_epi32(high, high);
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(lowPairs, lowRest, 0x20));
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(highPairs, highRest, 0x20));
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(lowPairs, lowRest, 0x31));
            _mm256_storeu_si256(to++, _mm256_permute2x128_si256(highPairs, highRest, 0x31));
        }
    }
    return x;
}
#endif
#endif

// How many leading source pixels of a row at one or two output pixels each were done in groups.
template <typename Pixel, typename Colour>
int WidenFast(const uint16_t* source, int sourceWidth, Colour, Pixel* out, int factor) {
#ifdef __SSE2__
    if constexpr (std::is_same_v<Pixel, uint32_t> &&
                  (std::is_same_v<Colour, By565> || std::is_same_v<Colour, By555>)) {
        int x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (HostCpuHasAvx2()) x = WidenLanesWide<Colour>(source, sourceWidth, out, factor);
#endif
        return WidenLanes<Colour>(source, x, sourceWidth, out, factor);
    }
#endif
    (void)source, (void)sourceWidth, (void)out, (void)factor;
    return 0;
}
struct Kept {
    uint16_t operator()(uint16_t p) const { return p; }
};

template <typename Pixel, typename Colour>
void WidenRow(const uint16_t* source, int sourceWidth, Colour colour, Pixel* out, int targetWidth,
              const std::vector<int32_t>& mapX, Pixel* row) {
    if (targetWidth == sourceWidth) {
        for (int x = WidenFast(source, sourceWidth, colour, out, 1); x < sourceWidth; ++x)
            out[x] = colour(source[x]);
        return;
    }
    if (targetWidth % sourceWidth == 0) {
        const int factor = targetWidth / sourceWidth;
        if (factor == 2) { // the windowed Normal picture
            for (int x = WidenFast(source, sourceWidth, colour, out, 2); x < sourceWidth; ++x) {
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
    for (int x = WidenFast(source, sourceWidth, colour, row, 1); x < sourceWidth; ++x)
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
