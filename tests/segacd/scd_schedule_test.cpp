// Scheduling of the two 68000s, the per-line tick of the CD hardware, and the power-up's tables.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "scd_fixture_support.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

// Gives both CPUs the same counting loop, so D0 after a slice shows how much time a CPU was given,
// then checks line ticks, whole frames, power-up tables and the BIOS patch through the shared
// globals they leave behind. Those globals carry over from one step to the next, so the tests
// clear D0, the stopwatch or the pending interrupts just before what they measure. Time is counted
// in 1/65536 of a main CPU cycle. A sub CPU cycle costs 40145 of these units, so the sub CPU gets
// through about 1.63 cycles per main cycle.
constexpr int32_t kSubCycle = 40145;

class ScdScheduleTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        PowerUpBare();
        // Both CPUs count loop turns in D0: addq.l #1, d0 (8 cycles); bra.s back (10 cycles).
        const uint8_t loop[4] = {0x52, 0x80, 0x60, 0xFC};
        std::memcpy(WorkRam + 0x100, loop, 4);
        std::memcpy(PrgRam + 0x100, loop, 4);
        // Reset vectors, big-endian: stack at 0x07F000, start at 0x000100. They must be in place
        // before ReleaseSub, while the main CPU is pointed at its loop directly.
        const uint8_t vectors[8] = {0x00, 0x07, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x00};
        std::memcpy(PrgRam, vectors, 8);
        M68kSetPc(M68kMainCpu, 0xFF0100);
        // Interrupt mask 7 keeps maskable interrupts from adding cycles to the main CPU's loop.
        M68kMainCpu.Context.Sr = 0x2700;
        M68kMainCpu.Context.CycleCounter = 0;
    }
    // Loop turns a CPU makes from a counter of start units at unit units per cycle.
    static uint32_t Turns(int64_t start, int32_t unit) {
        uint32_t turns = 0;
        // An instruction starts whenever the counter is not negative, so the last one may overrun.
        // For 486 * 65536 - 1 units at 40145 per cycle, 44 turns of 18 cycles leave 55655, and one
        // more addq makes it 45.
        while (start >= 0) {
            start -= 8 * unit;
            ++turns;
            if (start < 0) break;
            start -= 10 * unit;
        }
        return turns;
    }
    static void ReleaseSub() { ScdMainWriteByte(0xA12001, 0x01); }
};

TEST_F(ScdScheduleTest, HeldSubCpuBanksNoTime) {
    for (int i = 0; i < 3; ++i) {
        ScdRunSlice(486, 0);
        // A counter of -1 means no time left. Credit given to a held CPU would pile up here over
        // the three rounds and come out as extra turns after the release.
        EXPECT_EQ(M68kSubCpu.Context.CycleCounter, -1);
        EXPECT_EQ(M68kSubCpu.Context.CyclesAfterSlice, 0);
        ScdRunSliceInterleaved(35, 451);
        EXPECT_EQ(M68kSubCpu.Context.CycleCounter, -1);
        EXPECT_EQ(M68kSubCpu.Context.CyclesAfterSlice, 451 * 65536);
    }
    ReleaseSub();
    M68kSubCpu.Context.D(0) = 0;
    ScdRunSlice(486, 0);
    // The slice is added to the -1 left from the hold, hence the budget of 486 * 65536 - 1.
    EXPECT_EQ(M68kSubCpu.Context.D(0), Turns(486 * 65536 - 1, kSubCycle));
    EXPECT_LT(M68kSubCpu.Context.CycleCounter, 0);
    EXPECT_EQ(M68kSubCpu.Context.CyclesAfterSlice, 0)
        << "the plain schedule leaves the sub CPU no after-part";
}

TEST_F(ScdScheduleTest, InterleavedChunksGiveEachCpuExactlyItsBudget) {
    ReleaseSub();
    // Both enter with an overrun of their own, each at the start of its loop.
    const int32_t mainStart = M68kMainCpu.Context.CycleCounter = -12345;
    const int32_t subStart = M68kSubCpu.Context.CycleCounter = -54321;
    M68kMainCpu.Context.D(0) = 0;
    M68kSubCpu.Context.D(0) = 0;
    ScdRunSliceInterleaved(450, 36);
    // The overrun of the slice before is paid out of this one. Main: 450 cycles are exactly 25
    // turns of 18, so it ends at -12345 again. Sub: 41 turns from its own start of -54321.
    // Rounding at a chunk border would shift these counts.
    EXPECT_EQ(M68kMainCpu.Context.D(0), Turns(int64_t{mainStart} + 450 * 65536, 65536));
    EXPECT_EQ(M68kSubCpu.Context.D(0), Turns(int64_t{subStart} + 450 * 65536, kSubCycle));
    EXPECT_EQ(M68kMainCpu.Context.CyclesAfterSlice, 36 * 65536) << "the last chunk ends at the end mark";
    EXPECT_EQ(M68kSubCpu.Context.CyclesAfterSlice, 36 * 65536);
    EXPECT_LT(M68kMainCpu.Context.CycleCounter, 0);
    // The counter was at least 0 before the last instruction, and the longest one in the loop
    // takes 10 cycles.
    EXPECT_GT(M68kMainCpu.Context.CycleCounter, -10 * 65536);
}

TEST_F(ScdScheduleTest, SubOverrunLargerThanTheSliceRunsNothing) {
    ReleaseSub();
    M68kSubCpu.Context.CycleCounter = -100 * 65536;
    M68kSubCpu.Context.D(0) = 0;
    ScdRunSliceInterleaved(31, 376);
    EXPECT_EQ(M68kSubCpu.Context.D(0), 0u);
    // The debt shrinks by the slice alone, -100 + 31 = -69 cycles, and stays for later slices.
    EXPECT_EQ(M68kSubCpu.Context.CycleCounter, -69 * 65536);
}

TEST_F(ScdScheduleTest, LineTickTimerStopwatchAndStampCountdown) {
    GateArraySubRegisters[0x33] = 0x0A; // levels 1 and 3
    GateArrayStopwatch = 0;
    GateArrayTimerAccumulator = 0;
    for (int i = 0; i < 10; ++i) {
        // Cleared on each pass, so a bit seen after the tick was raised by that tick.
        M68kSubCpu.Context.PendingInterrupts = 0;
        ScdLineTick();
        EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts, 0) << "the timer stands while FF8031 is 0";
    }
    EXPECT_EQ(GateArrayTimerAccumulator, 0u);
    EXPECT_EQ(GateArrayStopwatch, 10 * ScdTimerStep);
    GateArraySubRegisters[0x31] = 1; // a period shorter than a line: still one interrupt per line
    for (int i = 0; i < 10; ++i) {
        M68kSubCpu.Context.PendingInterrupts = 0;
        ScdLineTick();
        EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts, 0x08) << i;
    }
    // One period of 1 << 19 is taken off per line, however many fit. With a step of 1085665 each
    // line leaves 561377 more in the accumulator.
    EXPECT_EQ(GateArrayTimerAccumulator, 10 * ScdTimerStep - 10 * (1u << 19)) << "the remainder carries";
    // Stops the timer, so that only the stamp unit can raise an interrupt in the ticks below.
    GateArraySubRegisters[0x31] = 0;
    StampCountdown = 2;
    GateArraySubRegisters[0x65] = 8;
    M68kSubCpu.Context.PendingInterrupts = 0;
    ScdLineTick();
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts, 0);
    EXPECT_EQ(GateArraySubRegisters[0x65], 8);
    // The countdown goes from 2 to 1 without effect, and on reaching 0 raises level 1 and clears
    // the line count in register 0x65.
    ScdLineTick();
    EXPECT_EQ(M68kSubCpu.Context.PendingInterrupts, 0x02);
    EXPECT_EQ(GateArraySubRegisters[0x65], 0);
    EXPECT_EQ(StampCountdown, 0u);
}

TEST_F(ScdScheduleTest, TimerRestartDelaysHalfALineNearTheLineEnd) {
    M68kSubCpu.Context.CycleCounter = 0x100000;
    M68kSubCpu.Context.CyclesAfterSlice = 0;
    ScdSubWriteByte(0xFF8031, 5);
    // The accumulator is unsigned, so minus half a step wraps. The next tick's full step brings it
    // round to a small positive value: 542833 for a step of 1085665.
    EXPECT_EQ(GateArrayTimerAccumulator, 0u - ScdTimerStep / 2);
    // 243.5 cycles after the slice, on top of the 16 in the counter: more than half of a 486-cycle
    // line is still to come, so the restart begins at 0.
    M68kSubCpu.Context.CyclesAfterSlice = 0xF38000;
    ScdSubWriteByte(0xFF8031, 5);
    EXPECT_EQ(GateArrayTimerAccumulator, 0u);
    EXPECT_EQ(GateArraySubRegisters[0x30], 0);
}

TEST_F(ScdScheduleTest, OneFrameTicksEveryLine) {
    for (uint8_t country : {uint8_t{0}, uint8_t{2}}) {
        ASSERT_EQ(ScdPowerUp(country, 2, 0), 1);
        GateArrayStopwatch = 0;
        ScdRunFrame();
        const uint32_t lines = country == 2 ? 313 : 262;
        EXPECT_EQ(FrameLineCount, static_cast<int>(lines));
        EXPECT_EQ(GateArrayStopwatch, lines * ScdTimerStep);
        EXPECT_EQ(static_cast<uint32_t>(PcmSamplesDone), 44100 / (country == 2 ? 50u : 60u));
    }
}

TEST_F(ScdScheduleTest, RateAndTimerTables) {
    ScdSetRateTables(44100, 60);
    EXPECT_EQ(PcmRateFactor, 48452u);
    EXPECT_EQ(PcmLineSamples[0], 0u);
    EXPECT_EQ(PcmLineSamples[1], 2u);
    EXPECT_EQ(PcmLineSamples[261], 732u);
    EXPECT_EQ(PcmLineSamples[262], 735u);
    EXPECT_EQ(PcmLineSamples[263], 735u);
    EXPECT_EQ(PcmLineSamples[kPcmLineSampleEntries - 1], 735u) << "past the frame: the frame's end";
    ScdSetRateTables(22050, 50);
    // Half the output rate doubles the factor, 2 * 48452.
    EXPECT_EQ(PcmRateFactor, 96904u);
    EXPECT_EQ(PcmLineSamples[313], 441u);
    EXPECT_EQ(PcmLineSamples[312], 312u * 441 / 313);
    ScdSetRateTables(11025, 60);
    EXPECT_EQ(PcmRateFactor, 193808u);
    struct TimerCase {
        uint8_t country;
        uint32_t step;
    };
    for (const TimerCase& c : {TimerCase{0, 1085665}, TimerCase{1, 1085665}, TimerCase{2, 1090521}}) {
        CurrentCountry = c.country;
        ScdSetTimerStep();
        EXPECT_EQ(ScdTimerStep, c.step) << int(c.country);
    }
}

TEST_F(ScdScheduleTest, CountriesSetRateAndRegion) {
    struct CountryCase {
        uint8_t country;
        int frameRate;
        uint8_t version;
    };
    for (const CountryCase& c :
         {CountryCase{0, 60, 0x80}, CountryCase{1, 60, 0x00}, CountryCase{2, 50, 0xC0}}) {
        ASSERT_EQ(ScdPowerUp(c.country, 1, 0), 1);
        EXPECT_EQ(FrameRate, c.frameRate);
        EXPECT_EQ(IoVersion, c.version);
        // The division drops the fraction: 22050 / 60 gives 367, and 22050 / 50 gives 441.
        EXPECT_EQ(SamplesPerFrame, 22050 / c.frameRate);
    }
}

// A BIOS file of our own making with the two patterns the Japan patch looks for.
class JapanPatchTest : public ScdMachineTest {
  protected:
    std::string WriteBios(bool first, bool second) {
        std::vector<uint8_t> image(0x2000, 0x4E);
        const uint8_t a[4] = {0x61, 0x00, 0x1F, 0x10}, b[4] = {0x61, 0x00, 0x1F, 0xBC};
        if (first) std::memcpy(&image[0x1FEC], a, 4);
        if (second) std::memcpy(&image[0x1FDA], b, 4);
        // The process id keeps test processes running side by side off each other's file. Calls
        // within one process reuse the same path, so one remove at the end is enough.
        const std::string path = testing::TempDir() + "scd_bios_" + std::to_string(getpid()) + ".bin";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        return path;
    }
};

TEST_F(JapanPatchTest, PatchesOnePlaceOnlyForJapan) {
    // The 68000's stop #$2000, as long as the four-byte bsr.w it replaces, so the code after it
    // does not move.
    const uint8_t stop[4] = {0x4E, 0x72, 0x20, 0x00};
    std::string path = WriteBios(true, true);
    ASSERT_TRUE(PowerUp(path, 1));
    EXPECT_EQ(std::memcmp(RomImage + 0x1FEC, stop, 4), 0);
    EXPECT_EQ(RomImage[0x1FDA], 0x61) << "only the first place";
    path = WriteBios(false, true);
    ASSERT_TRUE(PowerUp(path, 1));
    EXPECT_EQ(std::memcmp(RomImage + 0x1FDA, stop, 4), 0);
    path = WriteBios(true, false);
    ASSERT_TRUE(PowerUp(path, 0));
    EXPECT_EQ(RomImage[0x1FEC], 0x61) << "a Usa image is never patched";
    RomImage[0x3000] = 0x99;
    ASSERT_TRUE(PowerUp(path, 0));
    EXPECT_EQ(RomImage[0x3000], 0x99) << "bytes past a short file keep their contents";
    std::remove(path.c_str());
    // A missing Japan BIOS: the loop at 0, then the patch test on the old image (already patched: no change).
    ASSERT_TRUE(PowerUp("/nonexistent/bios.bin", 1));
    // 60 FE is a bra.s to itself. Power-up still succeeds without a file, with the CPU held in
    // this loop.
    EXPECT_EQ(RomImage[0], 0x60);
    EXPECT_EQ(RomImage[1], 0xFE);
    // The Usa load left the first pattern unpatched, so it is this Japan power-up that writes the
    // stop.
    EXPECT_EQ(std::memcmp(RomImage + 0x1FEC, stop, 4), 0) << "the patch ran on the Usa image left behind";
}

} // namespace

namespace {

// The drive's line tick serves as a probe inside the frame: at one line it switches the display from
// 224 to 240 lines, so the vertical blank ends before the line that would have been display line 0.
void SwitchToThirtyRowsAtLine30() {
    if (FrameLine == 30) VdpWritePort(4, 0x810C);
}

TEST_F(ScdScheduleTest, BlankLinesAreBoundedByTheFrameWhenDisplayLineZeroIsSkipped) {
    ASSERT_EQ(ScdPowerUp(2, 2, 0), 1); // Europe: 313 lines
    VdpWritePort(4, 0x8104);           // 224 lines, display off
    const ScdDiscHooksRecord saved = ScdDiscHooks;
    ScdDiscHooks.CddTick = SwitchToThirtyRowsAtLine30;
    GateArrayStopwatch = 0;
    ScdRunFrame();
    // The hooks are global, so they are put back before the second frame and for later tests.
    ScdDiscHooks = saved;
    EXPECT_EQ(FrameLine, 313);
    EXPECT_EQ(GateArrayStopwatch, 313 * ScdTimerStep) << "every line ticked once, none more";
    // This frame starts in the 240-line layout and must end at the same line.
    ScdRunFrame();
    EXPECT_EQ(FrameLine, 313);
}

} // namespace
