// The Tv render mode: each line doubled in width and softened with its neighbours, on one row with a
// dark row below it (in interlace mode 2 the 480 records fill every row). The blend halves colours
// with a mask that clears each component's lowest bit, so it exists for the 16-bit formats only.
#include "common/host_cpu.h"
#include "common/shared_state.h"
#include "video/render.h"
#include "video/render_lines.h"

namespace {

using namespace render_lines;

constexpr uint16_t kHalvingMaskRgb565 = 0xF7DE; // bits 0, 5 and 11 clear
constexpr uint16_t kHalvingMaskRgb555 = 0x7BDE; // bits 0, 5, 10 and the unused bit 15 clear

// The blend of the doubled line of n source colours: the odd pixel of each pair is half the source
// pixel plus a quarter of each neighbour, the even pixel the mean of the odd pixels on either side; black
// lies beyond both ends. The colours are looked up first; the blend then runs over whole arrays with no
// value carried from one pixel to the next, a form the compiler widens to many pixels at once.
template <int n> [[gnu::always_inline]] inline void BlendDoubled(Line line, uint16_t mask, uint8_t* out) {
    const auto half = [mask](uint16_t x) { return static_cast<uint16_t>((x & mask) >> 1); };
    uint16_t halves[n + 2]; // halves[i + 1]: half source pixel i
    halves[0] = halves[n + 1] = 0;
    for (int i = 0; i < n; ++i)
        halves[i + 1] = half(static_cast<uint16_t>(Doubled(line, i)));
    uint16_t odd[n + 1]; // odd[i + 1]: the odd pixel of pair i
    odd[0] = 0;
    for (int i = 0; i < n; ++i)
        odd[i + 1] =
            static_cast<uint16_t>(halves[i + 1] + half(static_cast<uint16_t>(halves[i] + halves[i + 2])));
    for (int i = 0; i < n; ++i)
        StorePair(out + 4 * i,
                  static_cast<uint32_t>(half(odd[i]) + half(odd[i + 1])) | uint32_t{odd[i + 1]} << 16);
}

[[gnu::always_inline]] inline void DrawTvLineOf(Line line, uint16_t mask, uint8_t* row) {
    uint8_t* scratch = reinterpret_cast<uint8_t*>(RenderScratchLine);
    switch (line.Width) {
    case 320: BlendDoubled<320>(line, mask, row); break;
    case 256: {
        // The 512 blended pixels widen to 640: every four give five, the middle one their mean.
        BlendDoubled<256>(line, mask, scratch);
        const uint16_t* q = RenderScratchLine;
#pragma GCC unroll 8
        for (int j = 0; j < 128; ++j, q += 4) {
            uint8_t* p = row + 10 * j;
            StorePair(p, q[0] | static_cast<uint32_t>(q[1]) << 16);
            StorePixel(p + 4, static_cast<uint16_t>(((q[1] & mask) >> 1) + ((q[2] & mask) >> 1)));
            StorePair(p + 6, q[2] | static_cast<uint32_t>(q[3]) << 16);
        }
        break;
    }
    default: ClearPixels(row, 640); break;
    }
}

void DrawTvLine(Line line, uint16_t mask, uint8_t* row) {
    DrawTvLineOf(line, mask, row);
}
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void DrawTvLineWide(Line line, uint16_t mask, uint8_t* row) {
    DrawTvLineOf(line, mask, row);
}
#endif

// The line drawer for this host.
using TvLineDrawer = void (*)(Line, uint16_t, uint8_t*);
TvLineDrawer TvLineDrawerOfHost() {
#if defined(__x86_64__) || defined(__i386__)
    if (HostCpuHasAvx2()) return DrawTvLineWide;
#endif
    return DrawTvLine;
}

// The halving mask of the surface, or 0 for a surface the blend cannot serve.
uint16_t HalvingMask() {
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb565)) return kHalvingMaskRgb565;
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555)) return kHalvingMaskRgb555;
    return 0;
}

} // namespace

void RenderTv() {
    const uint16_t mask = HalvingMask();
    if (!mask) return;
    RenderBeginFrame(kRenderPathTv, 640, 480);
    const TvLineDrawer draw = TvLineDrawerOfHost();
    for (int k = 0; k < 240; ++k) {
        RenderApplyLinePalette();
        draw(DecodeLine(LineBuffer[k]), mask, SurfaceRow(2 * k));
    }
}

void RenderTvInterlaced() {
    const uint16_t mask = HalvingMask();
    if (!mask) return;
    RenderBeginFrame(kRenderPathTvInterlaced, 640, 480);
    const TvLineDrawer draw = TvLineDrawerOfHost();
    for (int r = 0; r < 480; ++r) {
        if (!(r & 1)) RenderApplyLinePalette();
        draw(DecodeLine(LineBuffer[r]), mask, SurfaceRow(r));
    }
}
