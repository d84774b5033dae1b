// One video frame of the Master System family. The frame starts on the first line after the active
// display; the line records are still written in picture order: top border, active lines, bottom border.
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_fm_unit.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "sound/sound_mix.h"
#include "z80/z80.h"

// SmsRunFrame runs the Z80 in slices of a line, raises interrupts between the slices and has the
// VDP draw the active lines. The border writer appends at shared cursors, so it is called once
// before and once after the active lines. SmsNextLineInterrupt holds the line of the next line
// interrupt and carries over into the following frame. Sound is completed last, when the frame's
// cycles have run.
uint8_t SmsNextLineInterrupt = 0xFF;

namespace {
void RunZ80(int cycles, int after) {
    // The budget is added to, not set, so cycles left over or overspent by one slice count in the
    // next.
    Z80Context.CycleBudget += cycles;
    Z80Context.CyclesAfterSlice = after;
    Z80Run();
}

// The request waits in Status bit 1 and is tested again on later lines, so a game that sets the
// enable bit late still gets its interrupt while that bit stands.
void RaiseLineIrqIfEnabled() {
    if ((SmsVdpRegisters.Registers[0] & 0x10) && (SmsVdpRegisters.Status & 0x02))
        Z80Context.InterruptLines |= Z80IrqLine;
}

void ChooseModeAndHeight() {
    const uint8_t* r = SmsVdpRegisters.Registers;
    SmsMachineStateRecord& m = SmsMachineState;
    if (SmsCurrentModel == SmsModel::MasterSystem && !(r[0] & 0x04)) {
        if (SmsVdpCurrentMode == SmsVdpMode::Mode4) {
            SmsVdpCurrentMode = SmsVdpMode::Text;
            if (SmsUpdateTitleHook) SmsUpdateTitleHook();
            TmsBuildTables();
            TmsReapplyRegisters();
        }
        SmsVdpCurrentMode = (r[0] & 0x02)   ? SmsVdpMode::Graphics2
                            : (r[1] & 0x10) ? SmsVdpMode::Text
                                            : SmsVdpMode::Graphics1;
        m.SmsActiveLines = 192;
        SmsVdpReapplyRegister(3);
        SmsVdpReapplyRegister(4);
        return;
    }
    if (SmsVdpCurrentMode != SmsVdpMode::Mode4) {
        SmsVdpCurrentMode = SmsVdpMode::Mode4;
        if (SmsUpdateTitleHook) SmsUpdateTitleHook();
        SmsVdpBuildTables();
        SmsVdpRefresh();
    }
    // Packs four mode bits into a number: registers 0x06 and 0x10 give 8 + 2 + 1 = 11, 224 lines.
    // Modes 14 and 15 give 240 lines in a 313-line frame, so FrameLineCount must be set before
    // this call.
    const int mode = ((r[0] & 0x04) << 1) | ((r[1] & 0x08) >> 1) | (r[0] & 0x02) | ((r[1] & 0x10) >> 4);
    if (mode == 14 || mode == 15)
        m.SmsActiveLines = FrameLineCount == 313 ? 240 : 192;
    else if (mode == 11)
        m.SmsActiveLines = 224;
    else
        m.SmsActiveLines = 192;
    if (SmsCurrentModel == SmsModel::GameGear) m.SmsActiveLines = 192;
}

void CheckPause() {
    if (SmsCurrentModel != SmsModel::MasterSystem) return;
    if (PadButtons[0] & 0x80) {
        SmsMachineState.SmsPauseLatch = 0;
    } else if (!SmsMachineState.SmsPauseLatch) {
        // One NMI per press: the latch stays set until a frame finds the button released, bit 7
        // high.
        Z80Context.InterruptLines |= Z80NmiLine | Z80NmiClearOnAccept;
        SmsMachineState.SmsPauseLatch = 1;
    }
}

void EndFrameSound() {
    if (!(SmsFmUnitState & 0x0F)) {
        SmsFmCatchUp();
        SoundResample();
    } else {
        SoundClearMixBuffer();
    }
    PsgCatchUp();
    PsgMixDown();
    VgmLogEndFrame();
}

// The line records of one border line, then the cursors move on.
void AdvanceLineRecord() {
    if (LinePaletteCursor >= 0 && LinePaletteCursor < kFrameLines)
        LinePaletteChanges[LinePaletteCursor][0] &= ~kLinePaletteFlagMask;
    ++LinePaletteCursor;
    ++LineBufferCursor;
}
} // namespace

void SmsWriteBorderLines() {
    const SmsMachineStateRecord& m = SmsMachineState;
    if ((SkipRender & 1) || m.SmsActiveLines == 240) return;
    // The two borders fill the picture up to 240 lines: 192 + 2 x 24 or 224 + 2 x 8.
    const int lines = m.SmsActiveLines == 224 ? 8 : 24;
    const bool gameGear = SmsCurrentModel == SmsModel::GameGear;
    const uint8_t backdrop = SmsVdpCurrentMode == SmsVdpMode::Mode4 ? SmsBackdropIndex() : 0;
    for (int i = 0; i < lines && LineBufferCursor < kLineBufferRecords; ++i) {
        LineRecord& record = LineBuffer[LineBufferCursor];
        if (gameGear) {
            const bool normal = CurrentRenderMode == static_cast<uint8_t>(RenderMode::Normal);
            record.Head = normal ? 40 : 32;
            if (SmsMachineState.SmsBorderSource) {
                if (normal)
                    std::memcpy(record.Pixels, m.SmsBorderSource, 320);
                else
                    std::memcpy(record.Pixels, m.SmsBorderSource + 32, 256);
                SmsMachineState.SmsBorderSource += 320;
            }
        } else {
            record.Head = TotallyPointlessMode != 0 ? 0 : 32;
            std::memset(record.Pixels, backdrop, sizeof record.Pixels);
        }
        AdvanceLineRecord();
    }
}

void SmsRunFrame() {
    SmsMachineStateRecord& m = SmsMachineState;
    m.SmsBorderSource = GgBorderPicture ? GgBorderPicture + kGgBorderPixels : nullptr;
    LineBufferCursor = 0;
    LinePaletteCursor = 0;
    PsgSamplesDone = 0;
    SmsFmStartFrame();
    FrameLine = 0;
    SmsVdpWatchVram(true);
    SmsInstallHandlers();
    FrameLineCount = CurrentCountry == static_cast<uint8_t>(Country::Europe) ? 313 : 262;
    ChooseModeAndHeight();
    CheckPause();
    SmsVdpReapplyRegister(2);

    if (m.SmsFirstFrameState & 1) {
        m.SmsFirstFrameState &= static_cast<uint8_t>(~1);
        SkipRender = 1;
        FrameLine = 70;
        SmsVdpUpdateCounters();
        SmsVdpLatchVScroll();
        SmsWriteBorderLines();
        for (FrameLine = 71; FrameLine <= 140; ++FrameLine)
            SmsVdpUpdateCounters();
        FrameLine = 140;
    } else {
        SmsVdpUpdateCounters();
        if (SmsVdpRegisters.VCounter == SmsNextLineInterrupt) {
            SmsNextLineInterrupt = 0xFF;
            SmsVdpRegisters.Status |= 0x02;
        }
        RaiseLineIrqIfEnabled();
        RunZ80(227, 0);

        FrameLine = 1;
        SmsVdpUpdateCounters();
        RunZ80(37, 190);
        // The frame flag goes up 14 cycles before the interrupt, so a program polling Status can
        // see it even with the interrupt disabled.
        SmsVdpRegisters.Status |= 0x80;
        RunZ80(14, 175);
        SmsVdpRegisters.Status |= 0x01;
        if (SmsVdpRegisters.Registers[1] & 0x20) Z80Context.InterruptLines |= Z80IrqLine;
        RunZ80(174, 0);

        for (;;) {
            ++FrameLine;
            SmsVdpUpdateCounters();
            if (SmsVdpRegisters.ActiveLine == 0 || FrameLine >= FrameLineCount) break;
            RunZ80(227, 0);
        }
        SmsVdpLatchVScroll();
        SmsWriteBorderLines();
        SmsNextLineInterrupt = SmsVdpRegisters.Registers[10];
    }

    while (FrameLine < FrameLineCount) {
        const uint8_t line = SmsVdpRegisters.ActiveLine;
        if (line == SmsNextLineInterrupt) {
            SmsNextLineInterrupt = static_cast<uint8_t>(line + SmsVdpRegisters.Registers[10] + 1);
            SmsVdpRegisters.Status |= 0x02;
        }
        RaiseLineIrqIfEnabled();
        // These cycles run before the line is drawn, so register writes made in them can still
        // show on it.
        RunZ80(17, 210);
        SmsVdpLineState.CurrentLine = line;
        if (!(SkipRender & 1)) SmsVdpRenderLine();
        RunZ80(209, 0);
        if (!(SkipRender & 1)) SmsVdpEndLine();
        if (++FrameLine == FrameLineCount) break;
        SmsVdpUpdateCounters();
    }
    SmsWriteBorderLines();
    SmsVdpWatchVram(false);
    EndFrameSound();
}
