// The Sega CD frame: the Genesis line loop with both 68000s sharing every slice (one after the other, or
// interleaved in 8-cycle chunks), the CD hardware ticked once per line, and every sound source mixed at
// the frame's end.
#include "common/picture.h"
#include "common/segacd_settings.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_line_schedule.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"
#include "z80/z80.h"

uint32_t StampCountdown = 0;
uint32_t GateArrayTimerAccumulator = 0;
uint32_t GateArrayStopwatch = 0;
uint32_t ScdTimerStep = 0;

namespace {

constexpr int32_t kUnit = 65536;
constexpr int32_t kChunk = 8 * kUnit;

using SliceRunner = void (*)(uint32_t, uint32_t);

// Parks a held sub CPU one unit below zero so it banks no time.
void HoldSubCpu(int32_t after) {
    M68kSubCpu.Context.CycleCounter = -1;
    M68kSubCpu.Context.CyclesAfterSlice = after;
}

void RunMainOnly(int32_t slice, int32_t after, int32_t subAfter) {
    M68kContext& m = M68kMainCpu.Context;
    m.CycleCounter += slice;
    m.CyclesAfterSlice = after;
    HoldSubCpu(subAfter);
    VdpRunDma();
    if (m.CycleCounter >= 0) M68kRun(M68kMainCpu);
}

} // namespace

bool ScdSubCpuRunning() {
    return (GateArrayMainRegisters[1] & 3) == 1;
}

void ScdInstallHandlers() {
    M68kMainCpu.Handlers = M68kHandlerTable{ScdMainReadByte,         ScdMainReadWord,        ScdMainReadLong,
                                            ScdMainWriteByte,        ScdMainWriteWord,       ScdMainWriteLong,
                                            ScdMainAddressToPointer, ScdMainPointerToAddress};
    M68kSubCpu.Handlers =
        M68kHandlerTable{ScdSubReadByte,  ScdSubReadWord,  ScdSubReadLong,         ScdSubWriteByte,
                         ScdSubWriteWord, ScdSubWriteLong, ScdSubAddressToPointer, ScdSubPointerToAddress};
    Z80HandlerTable = Z80HandlerTableRecord{ScdZ80ReadByte,         ScdZ80WriteByte,       ScdZ80ReadWord,
                                            ScdZ80WriteWord,        GenZ80PortIn,          GenZ80PortOut,
                                            GenZ80PointerToAddress, GenZ80AddressToPointer};
    // Every block the pointer hooks reach, each followed by readable bytes (the next bank or the guard).
    const M68kFetchRegion mainRegions[6] = {
        {RomImage, kScdBiosBytes},
        {PrgRam, kPrgRamBytes},
        {WordRam2M, kWordRam2MBytes},
        {WordRam1M, kWordRam1MBankBytes},
        {WordRam1M + kWordRam1MBankBytes, kWordRam1MBankBytes},
        {WorkRam, kWorkRamSize},
    };
    M68kSetFetchRegions(M68kMainCpu, mainRegions, 6);
    const M68kFetchRegion subRegions[4] = {
        {PrgRam, kPrgRamBytes},
        {WordRam2M, kWordRam2MBytes},
        {WordRam1M, kWordRam1MBankBytes},
        {WordRam1M + kWordRam1MBankBytes, kWordRam1MBankBytes},
    };
    M68kSetFetchRegions(M68kSubCpu, subRegions, 4);
    ScdMapPages();
}

void ScdRunSlice(uint32_t slice, uint32_t after) {
    const int32_t s = static_cast<int32_t>(slice) * kUnit;
    const int32_t a = static_cast<int32_t>(after) * kUnit;
    if (!ScdSubCpuRunning()) return RunMainOnly(s, a, 0);
    M68kContext& m = M68kMainCpu.Context;
    M68kContext& sub = M68kSubCpu.Context;
    m.CycleCounter += s;
    m.CyclesAfterSlice = a;
    sub.CycleCounter += s;
    sub.CyclesAfterSlice = 0;
    VdpRunDma();
    if (m.CycleCounter >= 0) M68kRun(M68kMainCpu);
    M68kRun(M68kSubCpu);
}

void ScdRunSliceInterleaved(uint32_t slice, uint32_t after) {
    const int32_t s = static_cast<int32_t>(slice) * kUnit;
    const int32_t a = static_cast<int32_t>(after) * kUnit;
    if (!ScdSubCpuRunning()) return RunMainOnly(s, a, a);
    M68kCpu* cpus[2] = {&M68kMainCpu, &M68kSubCpu};
    for (M68kCpu* cpu : cpus) {
        cpu->Context.CycleCounter += s;
        cpu->Context.CyclesAfterSlice = a;
    }
    VdpRunDma();
    if (M68kMainCpu.Context.CycleCounter < 0) {
        M68kRun(M68kSubCpu);
        return;
    }
    const int32_t end = a;
    bool active[2] = {true, true};
    for (M68kCpu* cpu : cpus) {
        cpu->Context.CyclesAfterSlice += cpu->Context.CycleCounter;
        cpu->Context.CycleCounter = 0;
    }
    while (active[0] || active[1]) {
        for (int i = 0; i < 2; ++i) {
            if (!active[i]) continue;
            M68kContext& x = cpus[i]->Context;
            x.CycleCounter += kChunk;
            x.CyclesAfterSlice -= kChunk;
            if (x.CyclesAfterSlice <= end) {
                x.CycleCounter += x.CyclesAfterSlice - end;
                x.CyclesAfterSlice = end;
                active[i] = false;
            }
            M68kRun(*cpus[i]);
        }
    }
}

void ScdLineTick() {
    if (ScdDiscHooks.CddTick) ScdDiscHooks.CddTick();
    if (StampCountdown != 0 && --StampCountdown == 0) {
        GateArrayRequestInterrupt(0x02);
        GateArraySubRegisters[0x65] = 0;
    }
    const uint32_t period = GateArraySubRegisters[0x31];
    if (period != 0) {
        GateArrayTimerAccumulator += ScdTimerStep;
        const uint32_t limit = period << 19;
        if (GateArrayTimerAccumulator >= limit) {
            GateArrayTimerAccumulator -= limit;
            GateArrayRequestInterrupt(0x08);
        }
    }
    GateArrayStopwatch += ScdTimerStep;
    if (ScdDiscHooks.CdcDmaStep) ScdDiscHooks.CdcDmaStep();
}

namespace {

// The Sega CD's differences from the bare Genesis frame.
struct SegaCdFrame {
    // Both 68000s share each slice, one after the other or (the option) interleaved in 8-cycle chunks.
    SliceRunner run;
    // The PCM chip counts its own samples, and the frame installs the CD-mode hooks.
    void BeginFrame() const {
        PcmSamplesDone = 0;
        ScdInstallHandlers();
    }
    // The drive, the stamp unit, the timers and the data controller's DMA tick at every line's start.
    void StartLine() const { ScdLineTick(); }
    void Slice(int cycles, int after) const {
        run(static_cast<uint32_t>(cycles), static_cast<uint32_t>(after));
    }
    // The PCM chip and CD audio mix in after the Genesis sound chips.
    void EndFrameSound() const {
        PcmRenderToLine();
        PcmMix();
        if (ScdDiscHooks.CddaMix) ScdDiscHooks.CddaMix();
    }
};

} // namespace

void ScdRunFrame() {
    SegaCdFrame frame{(PerfectSync & 1) ? ScdRunSliceInterleaved : ScdRunSlice};
    GenLineSchedule::RunFrame(frame);
}
