// The YM2612 as the CPUs see it: address and data ports of both parts, the F-number latches, the status
// byte with the two timers and the busy flag (kept as deadlines in 68000 cycles of the frame), and the
// DAC byte stream placed by the moment of each write within the frame.
#include <algorithm>

#include "sound/ym2612.h"
#include "sound/ym2612_tables.h"

uint8_t Ym2612Registers[512];
Ym2612PortStateRecord Ym2612PortState;
Ym2612DacStreamRecord Ym2612DacStream;

namespace {
constexpr int32_t kCyclesPerLine = 487;

int CurrentLine() {
    return std::clamp(FrameLine, 0, kMaxFrameLines - 1);
}
int CyclesToLineEnd() {
    return std::clamp(AccessCyclesToLineEnd, 0, kCyclesPerLine);
}

// The 68000 cycle of the frame at which the present access happens.
int32_t Now() {
    return LineStartCycles[CurrentLine()] + (kCyclesPerLine - 1) - CyclesToLineEnd();
}

uint32_t TimerAPeriod() {
    return Ym2612TimerPeriods[((uint32_t{Ym2612Registers[0x24]} << 2) | (Ym2612Registers[0x25] & 3)) & 0x3FF];
}
uint32_t TimerBPeriod() {
    return Ym2612TimerPeriods[1024 + Ym2612Registers[0x26]];
}

// Timer overflow at a status read: once the deadline has passed the flag is raised and the deadline
// moves on by whole periods until it is no longer negative; the flag shows only when enabled.
void CheckTimer(int32_t& deadline, uint32_t period, int32_t now, uint8_t flag, bool shown) {
    if (int64_t{deadline} - now < 0) {
        Ym2612PortState.Status |= flag;
        // At least one period, then on to the first deadline that is not negative (which may still lie
        // before now, so the next read raises the flag again). A timer never given a period stays put.
        if (period != 0) {
            int64_t d = int64_t{deadline} + period;
            if (d < 0) d += (-d + period - 1) / period * int64_t{period};
            deadline = static_cast<int32_t>(d);
        }
    }
    if (!shown) Ym2612PortState.Status &= static_cast<uint8_t>(~flag);
}

// A deadline moved back by one frame. A timer left unread for a long time keeps its phase: a deadline more
// than two periods in the past is brought to the equal phase between one and two periods back, which
// the next status read treats exactly as the older one. A busy deadline in the past only needs to stay there.
int32_t RebaseDeadline(int32_t deadline, uint32_t period, int32_t frameCycles) {
    int64_t d = int64_t{deadline} - frameCycles;
    const int64_t p = period;
    if (p == 0) return static_cast<int32_t>(std::max<int64_t>(d, -2 * int64_t{frameCycles}));
    if (d < -2 * p) d = ((d % p) + p) % p - 2 * p;
    return static_cast<int32_t>(d);
}

void WriteDac(uint8_t value) {
    if (!(Ym2612Registers[0x2B] & 0x80)) return;
    Ym2612PortState.DacPan |= Ym2612Registers[256 + 0xB6];
    Ym2612DacStreamRecord& dac = Ym2612DacStream;
    if (Ym2612FrameSamples > 0) {
        const uint32_t target =
            std::min(Ym2612LineSamples[CurrentLine()] + Ym2612DacLineOffsets[CyclesToLineEnd()],
                     Ym2612FrameSamples - 1);
        if (dac.WritePosition < target) {
            std::fill(dac.Bytes + dac.WritePosition, dac.Bytes + target, dac.LastByte);
            dac.Bytes[target] = value;
            dac.WritePosition = target + 1;
        }
    }
    dac.LastByte = value;
}

// Data write to part I (part = 0) or part II (part = 1).
void WriteData(int part, uint8_t value) {
    uint8_t* image = Ym2612Registers + part * 256;
    const uint8_t reg = Ym2612PortState.Latches[part * 2];
    uint8_t* highLatches = part ? Ym2612PortState.HighLatchesPart2 : Ym2612PortState.HighLatchesPart1;
    if (reg >= 0xA0 && reg <= 0xA3) {
        image[reg] = value;
        image[reg + 4] = highLatches[reg & 3];
        return;
    }
    if (reg >= 0xA4 && reg <= 0xA7) {
        highLatches[reg & 3] = value;
        return;
    }
    if (part == 1) {
        image[reg] = value;
        return;
    }
    if (reg == 0x2A) {
        WriteDac(value);
        return;
    }
    if (reg >= 0xA8 && reg <= 0xAB) {
        image[reg] = value;
        image[reg + 4] = Ym2612PortState.HighLatchesChannel3[reg & 3];
        return;
    }
    if (reg >= 0xAC && reg <= 0xAF) {
        Ym2612PortState.HighLatchesChannel3[reg & 3] = value;
        return;
    }
    const uint8_t old = image[reg];
    image[reg] = value;
    if (reg == 0x27) {
        Ym2612PortStateRecord& s = Ym2612PortState;
        const int32_t now = Now();
        if (value & 0x01) {
            s.PeriodA = TimerAPeriod();
            if (!(old & 0x01)) s.DeadlineA = now + static_cast<int32_t>(s.PeriodA);
        }
        if (value & 0x10) s.Status &= static_cast<uint8_t>(~0x01);
        if (value & 0x02) {
            s.PeriodB = TimerBPeriod();
            if (!(old & 0x02)) s.DeadlineB = now + static_cast<int32_t>(s.PeriodB);
        }
        if (value & 0x20) s.Status &= static_cast<uint8_t>(~0x02);
    } else if (reg == 0x28) {
        Ym2612ApplyKeyRegister();
    }
}
} // namespace

void Ym2612WritePort(int port, uint8_t value) {
    if (!(Z80ResetLine & 1)) return;
    port &= 3;
    VgmLogMailbox.Value = value;
    VgmLogMailbox.Ym2612Port = static_cast<uint32_t>(port);
    Ym2612PortState.Latches[port] = value;
    int32_t busy = 17;
    if (port & 1) {
        const int part = port >> 1;
        busy = Ym2612PortState.Latches[part * 2] < 0xA0 ? 83 : 47;
        if (VgmLogHooks.Ym2612Write) VgmLogHooks.Ym2612Write();
        WriteData(part, value);
    }
    Ym2612PortState.BusyDeadline = Now() + busy;
    Ym2612PortState.BusyPending = 1;
}

uint8_t Ym2612ReadStatus() {
    if (!(Z80ResetLine & 1)) return 0;
    Ym2612PortStateRecord& s = Ym2612PortState;
    const int32_t now = Now();
    const uint8_t control = Ym2612Registers[0x27];
    if (control & 0x01) CheckTimer(s.DeadlineA, s.PeriodA, now, 0x01, control & 0x04);
    if (control & 0x02) CheckTimer(s.DeadlineB, s.PeriodB, now, 0x02, control & 0x08);
    if (s.BusyPending && int64_t{s.BusyDeadline} - now >= 0) {
        s.Status |= 0x80;
    } else {
        s.BusyPending = 0;
        s.Status &= 0x7F;
    }
    return s.Status;
}

void Ym2612RebaseTimers() {
    // 50 Hz consoles run 313 lines per frame.
    const int32_t frameCycles = (FrameLineCount == 313 ? 313 : 262) * kCyclesPerLine;
    Ym2612PortStateRecord& s = Ym2612PortState;
    s.DeadlineA = RebaseDeadline(s.DeadlineA, s.PeriodA, frameCycles);
    s.DeadlineB = RebaseDeadline(s.DeadlineB, s.PeriodB, frameCycles);
    s.BusyDeadline = RebaseDeadline(s.BusyDeadline, 0, frameCycles);
}

void Ym2612RestoreTimers() {
    Ym2612PortState.PeriodA = TimerAPeriod();
    Ym2612PortState.PeriodB = TimerBPeriod();
    Ym2612PortState.DeadlineA = 0;
    Ym2612PortState.DeadlineB = 0;
}

void Ym2612RewindDac() {
    Ym2612DacStream.WritePosition = 0;
}
