// genesis/gen_line_schedule.h: the Genesis line schedule, one frame loop for every machine built on the
// Genesis: the main 68000 in fixed slices per line, the line and frame interrupts, the VDP's transfers
// and drawing, the Z80 at the end of each line, and the frame's sound at its end.
//
// A machine's policy is an object with these members, called where the machine differs from the bare
// Genesis:
//   BeginFrame()          after the frame's counts are reset: installs the machine's hooks
//   StartLine()           at the start of every line, before its first slice
//   Slice(cycles, after)  runs the machine's CPUs for a slice of the line (whole main-CPU cycles)
//   EndFrameSound()       after the Genesis sound chips have finished the frame, before the log
// Everything is inline, so the bare Genesis pays nothing for the policy.
#pragma once
#include <cstdint>

#include "common/picture.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "sound/sound_frame.h"
#include "z80/z80.h"

namespace GenLineSchedule {

inline void LineInterruptCheck() {
    if ((VdpRegisters[0] & 0x10) && (VdpPortState.Status & kVdpStatusLineIntPending)) {
        VdpPortState.Status &= static_cast<uint16_t>(~kVdpStatusLineIntPending);
        M68kMainCpu.Context.PendingInterrupts |= 0x10;
    }
}

inline bool Skipping() {
    return SkipRender & 1;
}

template <class Machine> inline void EndOfFrame(Machine& machine) {
    if (VdpRenderParams.DisplayHeight == 224) VdpWriteBorderLines();
    SoundEndGenesisFrame();
    machine.EndFrameSound();
    VgmLogEndFrame();
}

template <class Machine> inline void RunFrame(Machine& machine) {
    LineBufferCursor = 0;
    LinePaletteCursor = 0;
    SoundStartGenesisFrame();
    FrameLine = 0;
    machine.BeginFrame();
    uint16_t& status = VdpPortState.Status;
    if (IoVersion & 0x40) {
        FrameLineCount = 313;
        status |= kVdpStatusPal;
    } else {
        FrameLineCount = 262;
        status &= static_cast<uint16_t>(~kVdpStatusPal);
    }
    status = static_cast<uint16_t>((status | kVdpStatusFifoEmpty) & ~kVdpStatusFifoFull);

    // Line 0: the first line of the vertical blank, with the frame interrupts 109 cycles in.
    VdpUpdateCounters();
    if (VdpPortState.VCounter == VdpHintCounter) {
        VdpHintCounter = 0xFF;
        status |= kVdpStatusLineIntPending;
    }
    LineInterruptCheck();
    machine.StartLine();
    machine.Slice(78, 408);
    status |= kVdpStatusFrameIntOccurred;
    machine.Slice(31, 376);
    Z80Context.InterruptLines |= 0x11;
    status |= kVdpStatusFrameIntOccurred | kVdpStatusFrameIntPending;
    if (VdpRegisters[1] & 0x20) {
        status &= static_cast<uint16_t>(~(kVdpStatusFrameIntOccurred | kVdpStatusFrameIntPending));
        M68kMainCpu.Context.PendingInterrupts |= 0x40;
    }
    machine.Slice(375, 0);
    GenRunZ80Line();

    // The rest of the vertical blank, bounded by the frame's lines whatever the VDP reports.
    for (;;) {
        if (++FrameLine == FrameLineCount) return EndOfFrame(machine);
        VdpUpdateCounters();
        if (VdpPortState.DisplayLine == 0) break;
        machine.StartLine();
        machine.Slice(486, 0);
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
            status |= kVdpStatusLineIntPending;
        }
        LineInterruptCheck();
        machine.StartLine();
        machine.Slice(35, 451);
        VdpRenderParams.RenderLine = line;
        if (!Skipping()) VdpRenderLine();
        machine.Slice(450, 0);
        GenRunZ80Line();
        if (!Skipping()) VdpEndLine();
        if (++FrameLine == FrameLineCount) return EndOfFrame(machine);
        VdpUpdateCounters();
    }
}

} // namespace GenLineSchedule
