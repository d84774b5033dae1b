// The Genesis frame: the main 68000 in fixed slices per line, the line and frame interrupts, the VDP's
// transfers and drawing, the Z80 at the end of each line, and the frame's sound at its end.
#include "common/picture.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "sound/sound_frame.h"
#include "z80/z80.h"

uint8_t VdpHintCounter = 0xFF;

namespace {

constexpr uint16_t kStatusPal = kVdpStatusPal;
constexpr uint16_t kStatusF = kVdpStatusFrameIntOccurred;
constexpr uint16_t kStatusFifoFull = kVdpStatusFifoFull;
constexpr uint16_t kStatusFifoEmpty = kVdpStatusFifoEmpty;
constexpr uint16_t kStatusLinePending = kVdpStatusLineIntPending;
constexpr uint16_t kStatusFramePending = kVdpStatusFrameIntPending;

void Slice(int cycles, int after) {
    M68kContext& x = M68kMainCpu.Context;
    x.CycleCounter += cycles * 65536;
    x.CyclesAfterSlice = after * 65536;
    VdpRunDma();
    M68kRun(M68kMainCpu);
}

void LineInterruptCheck() {
    if ((VdpRegisters[0] & 0x10) && (VdpPortState.Status & kStatusLinePending)) {
        VdpPortState.Status &= static_cast<uint16_t>(~kStatusLinePending);
        M68kMainCpu.Context.PendingInterrupts |= 0x10;
    }
}

bool Skipping() {
    return SkipRender & 1;
}

void EndOfFrame() {
    if (VdpRenderParams.DisplayHeight == 224) VdpWriteBorderLines();
    SoundEndGenesisFrame();
    VgmLogEndFrame();
}

} // namespace

void GenRunFrame() {
    LineBufferCursor = 0;
    LinePaletteCursor = 0;
    SoundStartGenesisFrame();
    FrameLine = 0;
    GenInstallHandlers();
    uint16_t& status = VdpPortState.Status;
    if (IoVersion & 0x40) {
        FrameLineCount = 313;
        status |= kStatusPal;
    } else {
        FrameLineCount = 262;
        status &= static_cast<uint16_t>(~kStatusPal);
    }
    status = static_cast<uint16_t>((status | kStatusFifoEmpty) & ~kStatusFifoFull);

    // Line 0: the first line of the vertical blank, with the frame interrupts 109 cycles in.
    VdpUpdateCounters();
    if (VdpPortState.VCounter == VdpHintCounter) {
        VdpHintCounter = 0xFF;
        status |= kStatusLinePending;
    }
    LineInterruptCheck();
    Slice(78, 408);
    status |= kStatusF;
    Slice(31, 376);
    Z80Context.InterruptLines |= 0x11;
    status |= kStatusF | kStatusFramePending;
    if (VdpRegisters[1] & 0x20) {
        status &= static_cast<uint16_t>(~(kStatusF | kStatusFramePending));
        M68kMainCpu.Context.PendingInterrupts |= 0x40;
    }
    Slice(375, 0);
    GenRunZ80Line();

    // The rest of the vertical blank.
    for (;;) {
        if (++FrameLine == FrameLineCount) return EndOfFrame();
        VdpUpdateCounters();
        if (VdpPortState.DisplayLine == 0) break;
        Slice(486, 0);
        GenRunZ80Line();
    }

    // The display.
    VdpLatchFrame();
    if (VdpRenderParams.DisplayHeight == 224) VdpWriteBorderLines();
    VdpHintCounter = VdpRegisters[10];
    for (;;) {
        const uint8_t line = static_cast<uint8_t>(VdpPortState.DisplayLine);
        if (line == VdpHintCounter) {
            VdpHintCounter = static_cast<uint8_t>(line + VdpRegisters[10] + 1);
            status |= kStatusLinePending;
        }
        LineInterruptCheck();
        Slice(35, 451);
        VdpRenderParams.RenderLine = line;
        if (!Skipping()) VdpRenderLine();
        Slice(450, 0);
        GenRunZ80Line();
        if (!Skipping()) VdpEndLine();
        if (++FrameLine == FrameLineCount) return EndOfFrame();
        VdpUpdateCounters();
    }
}
