// The beam position, worked out on demand from the frame loop's line and the main 68000's place in the
// line, and the values latched when a frame's active display begins.
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_tables.h"
#include "genesis/vdp.h"
#include "genesis/vdp_internal.h"

namespace {

// 68000 cycles left until the end of the line, 0 to 486.
int CyclesLeftInLine() {
    const int64_t sum =
        static_cast<int64_t>(M68kMainCpu.Context.CycleCounter) + M68kMainCpu.Context.CyclesAfterSlice;
    if (sum < 0) return 0;
    const int64_t k = sum >> 16;
    return k > kLineCycles - 1 ? kLineCycles - 1 : static_cast<int>(k);
}

// The V counter of line L: L + firstBase up to line firstEnd, then L - (firstEnd + 1) up to line
// secondEnd, then L - blankLines. Lines below blankLines are vertical blanking; the next displayLines
// lines are the active display.
struct VerticalLayout {
    int blankLines;
    int firstEnd;
    int firstBase;
    int secondEnd;
    int displayLines;
};

// 60 Hz: 0xE0-0xEA, 0xE5-0xFF, then the display from 0. 50 Hz: 0xE0 (0xF0 with 240 lines) to 0xFF, a
// few lines from 0, then a jump back that runs into the display.
constexpr VerticalLayout kNtsc = {38, 10, 0xE0, 10, 224};
constexpr VerticalLayout kPal224 = {89, 31, 0xE0, 34, 224};
constexpr VerticalLayout kPal240 = {73, 15, 0xF0, 26, 240};

const VerticalLayout& CurrentLayout() {
    if (!(VdpPortState.Status & kVdpStatusPal)) return kNtsc;
    return (VdpRegisters[1] & 0x08) ? kPal240 : kPal224;
}

} // namespace

void VdpUpdateCounters() {
    VdpPortStateRecord& s = VdpPortState;
    s.DisplayLine = 0xFF;

    const int k = CyclesLeftInLine();
    const bool h40 = (VdpRegisters[12] & 0x81) != 0;
    const uint8_t h = h40 ? HCounterTableH40[k] : HCounterTableH32[k];
    s.HCounter = h;
    s.Status &= static_cast<uint16_t>(~(kVdpStatusHBlank | kVdpStatusVBlank));
    if (h >= (h40 ? 0xE4 : 0xE8)) s.Status |= kVdpStatusHBlank;

    const VerticalLayout& layout = CurrentLayout();
    const int line = FrameLine;
    int v;
    if (line <= layout.firstEnd) {
        v = line + layout.firstBase;
    } else if (line <= layout.secondEnd) {
        v = line - (layout.firstEnd + 1);
    } else {
        v = line - layout.blankLines;
    }
    s.VCounter = static_cast<uint8_t>(v);
    if (line < layout.blankLines) {
        s.Status |= kVdpStatusVBlank;
    } else if (line < layout.blankLines + layout.displayLines) {
        s.DisplayLine = static_cast<uint8_t>(line - layout.blankLines);
    }
}

void VdpLatchFrame() {
    VdpRenderParamsRecord& p = VdpRenderParams;
    p.SpriteTableLatched = p.SpriteTableBase;
    if ((VdpRegisters[12] & 6) == 6) {
        VdpInterlaceMode2 = 1;
        VdpPortState.Status ^= kVdpStatusOddFrame;
    } else {
        VdpInterlaceMode2 = 0;
        VdpPortState.Status &= static_cast<uint16_t>(~kVdpStatusOddFrame);
    }
    const bool tall = (VdpRegisters[1] & 0x08) && (VdpPortState.Status & kVdpStatusPal);
    p.DisplayHeight = tall ? 240 : 224;
    VdpDeriveWindowRows();
}
