// The YM2612 bus: ports and latches, timers and busy flag at cycle positions, the DAC stream, the reset.
#include <gtest/gtest.h>

#include "tests/sound/sound_fixture.h"

namespace {

using M = SoundMachine;

// Timer A at value 1023 (144 cycles) or timer B at 255 (2304 cycles), started at a frame cycle.
void StartTimer(bool timerB, int32_t cycle, uint8_t extraControl = 0) {
    // Timer A's ten-bit value is 0x24 x 4 plus the low two bits of 0x25: 0xFF and 0x03 give 1023.
    // In 0x27, 0x05 runs timer A and shows its flag, and 0x0A does the same for timer B. The value
    // goes in before the run bit because the period is derived from it, 144 x (1024 - 1023) = 144.
    M::AtCycle(cycle);
    if (timerB) {
        M::Ym(0, 0x26, 0xFF);
        M::Ym(0, 0x27, static_cast<uint8_t>(0x0A | extraControl));
    } else {
        M::Ym(0, 0x24, 0xFF);
        M::Ym(0, 0x25, 0x03);
        M::Ym(0, 0x27, static_cast<uint8_t>(0x05 | extraControl));
    }
}
// Moves the machine to the cycle and leaves it there, so a register write after this call happens
// at that same position. The read is not neutral: it can settle the busy flag for good, as the
// busy test relies on.
uint8_t StatusAt(int32_t cycle) {
    M::AtCycle(cycle);
    return Ym2612ReadStatus();
}

TEST(Ym2612Timers, OverflowIsSeenOnlyAfterTheDeadline) {
    for (bool timerB : {false, true}) {
        SoundMachine m;
        const uint8_t flag = timerB ? 0x02 : 0x01;
        const int32_t period = timerB ? 2304 : 144;
        StartTimer(timerB, 1000);
        EXPECT_EQ(StatusAt(1000 + period) & flag, 0) << timerB;
        EXPECT_EQ(StatusAt(1000 + period + 1) & flag, flag) << timerB;
        EXPECT_EQ(StatusAt(1000 + period + 2) & flag, flag) << timerB; // stays until reset
        // 0x2A and 0x15 are the start values plus the flag reset bit of that timer. The run bit
        // stays set, so the next overflow is still counted from cycle 1000 and not from this
        // write.
        M::Ym(0, 0x27, static_cast<uint8_t>(timerB ? 0x2A : 0x15));    // reset the flag; no restart
        EXPECT_EQ(StatusAt(1000 + 2 * period) & flag, 0);
        EXPECT_EQ(StatusAt(1000 + 2 * period + 1) & flag, flag);
    }
}

TEST(Ym2612Timers, RunBitSetTwiceRestartsNothingButAStopAndStartDoes) {
    SoundMachine m;
    StartTimer(false, 0);
    M::AtCycle(100);
    // A restart here would move the deadline from 144 to 244, and the read at 145 would still show
    // 0.
    M::Ym(0, 0x27, 0x05); // already running
    EXPECT_EQ(StatusAt(145) & 1, 1);
    M::Ym(0, 0x27, 0x14); // stop and reset flag
    // The new deadline is 145 + 144 = 289, seen from 290. Had the old phase survived, the overflow
    // at 288 would already show at 289.
    M::Ym(0, 0x27, 0x05); // start again at 145
    EXPECT_EQ(StatusAt(145 + 144) & 1, 0);
    EXPECT_EQ(StatusAt(145 + 145) & 1, 1);
}

TEST(Ym2612Timers, HiddenFlagIsNeverShownAndAStoppedTimerKeepsItsFlag) {
    SoundMachine m;
    M::AtCycle(0);
    M::Ym(0, 0x24, 0xFF);
    M::Ym(0, 0x25, 0x03);
    M::Ym(0, 0x27, 0x01); // run without showing flag A
    // Steps of 97 are shorter than the period of 144, so the reads look between successive
    // overflows too.
    for (int32_t c = 100; c < 5000; c += 97)
        EXPECT_EQ(StatusAt(c) & 1, 0) << c;
    M::Ym(0, 0x27, 0x05); // shown from now on; still running, so no restart
    EXPECT_EQ(StatusAt(5200) & 1, 1);
    M::Ym(0, 0x27, 0x04); // stopped: the flag stays as it is
    EXPECT_EQ(StatusAt(90000) & 1, 1);
}

// Deadlines are held relative to the current frame, and a rebase moves them back by one frame of
// 262 x 487 = 127594 cycles. After four rebases the overflow lies at 589824 - 510376 = 79448 in
// the fifth frame.
TEST(Ym2612Timers, DeadlinesFollowTheFrameAcrossRebases) {
    SoundMachine m;
    M::AtCycle(0);
    M::Ym(0, 0x26, 0x00); // timer B, 589824 cycles: between four and five frames
    M::Ym(0, 0x27, 0x0A);
    for (int f = 0; f < 4; ++f) {
        Ym2612RebaseTimers();
        EXPECT_EQ(StatusAt(0) & 2, 0) << f;
    }
    const int32_t due = 589824 - 4 * 127594;
    EXPECT_EQ(StatusAt(due) & 2, 0);
    EXPECT_EQ(StatusAt(due + 1) & 2, 2);
}

// A game that runs for hours without reading the status: the timers keep their phase and fire, the busy
// flag does not come back.
TEST(Ym2612Timers, HoursWithoutAReadKeepTheTimersPhase) {
    struct Case {
        int frameLines;
        bool timerB;
        uint8_t value;
    };
    for (const Case c : {Case{262, false, 0x00}, Case{313, true, 0x00}, Case{262, true, 0xC3}}) {
        SoundMachine m(44100, c.frameLines == 262 ? 60 : 50);
        // 64 bits are needed: ten hours at 60 frames come to 275603040000 cycles.
        const int64_t frame = int64_t{c.frameLines} * 487;
        M::AtCycle(300);
        if (c.timerB) {
            M::Ym(0, 0x26, c.value);
            M::Ym(0, 0x27, 0x0A);
        } else {
            M::Ym(0, 0x24, c.value);
            M::Ym(0, 0x25, 0);
            M::Ym(0, 0x27, 0x05);
        }
        const int64_t period = c.timerB ? 2304 * (256 - c.value) : 144 * (1024 - (c.value << 2));
        const int64_t start = 300;                                            // absolute cycle of the start
        const int64_t frames = 10LL * 3600 * (c.frameLines == 262 ? 60 : 50); // ten hours
        for (int64_t f = 0; f < frames; ++f)
            Ym2612RebaseTimers();
        const uint8_t flag = c.timerB ? 2 : 1;
        // The control write that started the timer also set busy, and no read has settled it
        // since. This first read must find it long over.
        EXPECT_EQ(StatusAt(10) & 0x80, 0);
        EXPECT_EQ(StatusAt(10) & flag, flag);
        // The next overflow: the first deadline start + k x period that is not before this frame's start.
        const int64_t base = frames * frame;
        // Division rounded up. For the first case the period is 147456 and k becomes 1869053,
        // which puts the next overflow at cycle 39468 of the current frame.
        const int64_t k = (base - start + period - 1) / period;
        int64_t next = start + k * period - base;
        M::AtCycle(10);
        // Clears the flag raised during the long run but leaves the timer running, so that the
        // flag seen below can only come from the predicted overflow.
        M::Ym(0, 0x27, static_cast<uint8_t>(c.timerB ? 0x2A : 0x15));
        // The limit of frame - 2 keeps next + 1, the cycle of the last read, inside the frame too.
        // The second case needs one more rebase here: 298092 - 152431 = 145661.
        for (; next >= frame - 2; next -= frame)
            Ym2612RebaseTimers(); // on to the frame that holds it
        // The machine already stands at cycle 10, so an overflow at or before it has no earlier
        // moment left to check.
        if (next > 10) {
            EXPECT_EQ(StatusAt(static_cast<int32_t>(next)) & flag, 0);
        }
        EXPECT_EQ(StatusAt(static_cast<int32_t>(std::max<int64_t>(next, 10) + 1)) & flag, flag);
    }
}

TEST(Ym2612Busy, AddressAndDataWritesHoldBusyForTheirTime) {
    struct Case {
        const char* name;
        int port;
        uint8_t address;
        int32_t busy;
    };
    static const Case kCases[] = {{"address", 0, 0x30, 17},
                                  {"data_below_a0", 1, 0x30, 83},
                                  {"data_from_a0", 1, 0xA0, 47},
                                  {"part2_address", 2, 0xB4, 17},
                                  {"part2_data", 3, 0xB4, 47}};
    for (const auto& c : kCases) {
        SoundMachine m;
        M::AtCycle(4000);
        // Odd ports take data, and how long they stay busy depends on the address latched before.
        // That address is written 1000 cycles earlier, so its own 17 busy cycles are over when the
        // measured write comes.
        if (c.port & 1) Ym2612WritePort(c.port - 1, c.address);
        M::AtCycle(5000);
        Ym2612WritePort(c.port, c.address);
        EXPECT_EQ(StatusAt(5000 + c.busy) & 0x80, 0x80) << c.name;
        EXPECT_EQ(StatusAt(5000 + c.busy + 1) & 0x80, 0) << c.name;
        // Going back to cycle 5000 lies within the busy time again, yet the flag stays clear
        // because the previous read ended it.
        EXPECT_EQ(StatusAt(5000) & 0x80, 0) << c.name << ": ended once read as free";
    }
}

// The write at 127589 is busy until 127606, which is cycle 12 once the frame length is taken off.
TEST(Ym2612Busy, BusyRunsAcrossTheFrameEnd) {
    SoundMachine m;
    M::AtCycle(127594 - 5);
    Ym2612WritePort(0, 0x22);
    Ym2612RebaseTimers();
    EXPECT_EQ(StatusAt(12) & 0x80, 0x80);
    EXPECT_EQ(StatusAt(13) & 0x80, 0);
}

TEST(Ym2612Bus, HeldInResetTheChipIsDeafAndReadsZero) {
    SoundMachine m;
    StartTimer(false, 0);
    EXPECT_EQ(StatusAt(1000) & 1, 1);
    Z80ResetLine = 0;
    // Same cycle as the read above, where flag A was up: only the reset line has changed.
    EXPECT_EQ(StatusAt(1000), 0);
    M::Ym(0, 0x30, 0x55);
    EXPECT_EQ(Ym2612Registers[0x30], 0);
    Z80ResetLine = 1;
}

TEST(Ym2612Bus, FrequencyHighBitsAreLatchedUntilTheLowByte) {
    SoundMachine m;
    M::Ym(0, 0xA4, 0x22);
    EXPECT_EQ(Ym2612Registers[0xA4], 0);
    M::Ym(0, 0xA0, 0x11);
    EXPECT_EQ(Ym2612Registers[0xA0], 0x11);
    EXPECT_EQ(Ym2612Registers[0xA4], 0x22);
    // Stays in the latch until the last write of this test; the image still holds 0x22.
    M::Ym(0, 0xA4, 0x33);
    M::Ym(1, 0xA0, 0x44); // part II has its own latches, still 0
    EXPECT_EQ(Ym2612Registers[256 + 0xA4], 0);
    // This latch is separate from the one behind 0xA4, so the 0x33 waiting there must survive.
    M::Ym(0, 0xAD, 0x2A); // channel 3 operator latches
    M::Ym(0, 0xA9, 0x99);
    EXPECT_EQ(Ym2612Registers[0xAD], 0x2A);
    EXPECT_EQ(Ym2612Registers[0xA9], 0x99);
    M::Ym(0, 0xA0, 0x12); // writing the low byte again re-applies the latch
    EXPECT_EQ(Ym2612Registers[0xA4], 0x33);
}

TEST(Ym2612Bus, PartTwoGlobalRegistersAreStoredOnly) {
    SoundMachine m;
    // With the DAC switched on, a part II write to 0x2A that was taken for DAC data would show up
    // in the stream.
    M::Ym(0, 0x2B, 0x80);
    M::Ym(1, 0x27, 0x05);
    M::Ym(1, 0x2A, 0x12);
    M::Ym(1, 0x28, 0xF0);
    EXPECT_EQ(Ym2612Registers[256 + 0x27], 0x05);
    EXPECT_EQ(Ym2612Registers[256 + 0x2A], 0x12);
    EXPECT_EQ(Ym2612Registers[256 + 0x28], 0xF0);
    EXPECT_EQ(Ym2612Operators[0].EnvelopeState, kYm2612Off);
    EXPECT_EQ(Ym2612DacStream.WritePosition, 0u);
    EXPECT_EQ(Ym2612DacStream.LastByte, 0x80);
    EXPECT_EQ(Ym2612PortState.DeadlineA, 0);
    EXPECT_EQ(Ym2612Registers[0x2A], 0); // the DAC byte never enters the image
}

TEST(Ym2612Bus, ResetClearsTheImagesButKeepsTheBusRecord) {
    SoundMachine m;
    M::Ym(0, 0x30, 0x12);
    M::Ym(1, 0xB4, 0x00);
    M::Ym(1, 0xC0, 0x77);
    StartTimer(false, 0);
    // A copy by value, so the checks below compare with the state before the reset.
    const Ym2612PortStateRecord before = Ym2612PortState;
    Ym2612Reset();
    EXPECT_EQ(Ym2612Registers[0x30], 0);
    EXPECT_EQ(Ym2612Registers[0x27], 0);
    // 0xC0 sets both pan bits: after a reset the channels play on the left and on the right, even
    // one that was muted before.
    EXPECT_EQ(Ym2612Registers[256 + 0xB4], 0xC0);
    EXPECT_EQ(Ym2612Registers[0xB6], 0xC0);
    EXPECT_EQ(Ym2612Registers[256 + 0xC0], 0x77); // beyond 0xB7 untouched
    EXPECT_EQ(Ym2612PortState.DeadlineA, before.DeadlineA);
    EXPECT_EQ(Ym2612PortState.PeriodA, before.PeriodA);
    EXPECT_EQ(Ym2612PortState.Latches[1], before.Latches[1]);
}

TEST(Ym2612Bus, RestoredTimersReportAtTheFirstRead) {
    SoundMachine m;
    // Fills the image directly, past the bus, so no write has started a timer. The restore has to
    // derive the periods from the registers alone: 2304 x (256 - 0x80) for timer B.
    Ym2612Registers[0x24] = 0xFF;
    Ym2612Registers[0x25] = 0x03;
    Ym2612Registers[0x26] = 0x80;
    Ym2612Registers[0x27] = 0x0F;
    Ym2612RestoreTimers();
    EXPECT_EQ(Ym2612PortState.PeriodA, 144u);
    EXPECT_EQ(Ym2612PortState.PeriodB, 2304u * 128);
    // Both flags are up at cycle 1, well before either period could have run out.
    EXPECT_EQ(StatusAt(1) & 3, 3);
}

TEST(Ym2612Bus, VgmMailboxReceivesEveryAcceptedWrite) {
    SoundMachine m;
    M::Ym(1, 0xB1, 0x3C);
    EXPECT_EQ(VgmLogMailbox.Value, 0x3C);
    // Port 3 is the data port of part II.
    EXPECT_EQ(VgmLogMailbox.Ym2612Port, 3u);
}

// ---- DAC ------------------------------------------------------------------------------------------------

int DacLevel(uint8_t b) {
    // Amounts to (b - 128) x 64, with 0x80 as silence. Multiplying avoids a left shift of a
    // negative number, and the right shift drops only zero bits, so nothing is rounded.
    return ((b - 128) * (1 << 22)) >> 16;
}

TEST(Ym2612Dac, WritesArePlacedByLineAndCycleAndCarriedToTheFrameEnd) {
    SoundMachine m;
    M::Ym(0, 0x2B, 0x80);
    // The second argument counts the cycles left in the line: 486 is its start, 0 its end.
    M::At(10, 486);
    M::Ym(0, 0x2A, 0xFF);
    M::At(100, 0); // near the end of line 100
    M::Ym(0, 0x2A, 0x00);
    const uint32_t first = Ym2612LineSamples[10];
    const uint32_t second = Ym2612LineSamples[100] + Ym2612DacLineOffsets[0];
    EXPECT_EQ(Ym2612DacStream.WritePosition, second + 1);
    const std::vector<int> left = m.RunFrames(1, 0);
    for (uint32_t i = 0; i < 735; ++i) {
        // Silence up to the first write, then each byte is held until the next one, and the last
        // is carried on to sample 734.
        const int expected = i < first ? 0 : i < second ? DacLevel(0xFF) : DacLevel(0x00);
        ASSERT_EQ(left[i], expected) << i;
    }
    EXPECT_EQ(DacLevel(0xFF), 8128);
    EXPECT_EQ(DacLevel(0x00), -8192);
    EXPECT_EQ(Ym2612DacStream.WritePosition, 0u);
    EXPECT_EQ(Ym2612PortState.DacPan, 0);
    // A frame without DAC writes has no DAC output, whatever the last byte is.
    const std::vector<int> quiet = m.RunFrames(1, 0);
    EXPECT_EQ(Peak(quiet), 0);
}

TEST(Ym2612Dac, SecondWriteInOneSampleBecomesTheFiller) {
    SoundMachine m;
    M::Ym(0, 0x2B, 0x80);
    M::At(50, 300);
    M::Ym(0, 0x2A, 0xC0);
    // Sample t is already taken, so this byte only becomes LastByte and is heard from t + 1 on.
    M::Ym(0, 0x2A, 0x40);
    const uint32_t t = Ym2612LineSamples[50] + Ym2612DacLineOffsets[300];
    EXPECT_EQ(Ym2612DacStream.Bytes[t], 0xC0);
    EXPECT_EQ(Ym2612DacStream.LastByte, 0x40);
    const std::vector<int> left = m.RunFrames(1);
    EXPECT_EQ(left[t], DacLevel(0xC0));
    EXPECT_EQ(left[t + 1], DacLevel(0x40));
    EXPECT_EQ(left[734], DacLevel(0x40));
}

TEST(Ym2612Dac, WriteWithTheDacOffIsLostWithItsByte) {
    SoundMachine m;
    // Register 0x2B has not been written, so the DAC is off. The byte must not linger as a filler
    // for later either.
    M::At(20, 100);
    M::Ym(0, 0x2A, 0x10);
    EXPECT_EQ(Ym2612DacStream.LastByte, 0x80);
    EXPECT_EQ(Ym2612DacStream.WritePosition, 0u);
    EXPECT_EQ(Ym2612PortState.DacPan, 0);
}

TEST(Ym2612Dac, PanIsCollectedAtTheWrites) {
    SoundMachine m;
    M::Ym(0, 0x2B, 0x80);
    M::Ym(1, 0xB6, 0x40); // right only
    M::At(5, 0);
    M::Ym(0, 0x2A, 0xA0);
    M::Ym(1, 0xB6, 0x00); // changed after the write: the DAC still plays on the right
    m.EndFrame();
    EXPECT_EQ(SoundMixBuffer[2 * 700], 0);
    EXPECT_EQ(SoundMixBuffer[2 * 700 + 1], DacLevel(0xA0));
}

TEST(Ym2612Dac, OverdriveDoublesTheDac) {
    SoundMachine m(44100, 60, false, true);
    M::Ym(0, 0x2B, 0x80);
    M::At(0, 486);
    M::Ym(0, 0x2A, 0xFF);
    m.EndFrame();
    EXPECT_EQ(SoundMixBuffer[2 * 10], 2 * 8128);
}

TEST(Ym2612Dac, PositionsOutsideTheFrameStayInsideTheStream) {
    SoundMachine m;
    M::Ym(0, 0x2B, 0x80);
    // Lines past the end, negative lines and cycle counts outside a line. Checking after each
    // write stops the test before a bad position is written through again.
    for (auto [line, cycles] : {std::pair{262, 0}, {313, 0}, {5000, -40}, {-3, 9000}, {261, 487}}) {
        M::At(line, cycles);
        M::Ym(0, 0x2A, 0x90);
        ASSERT_LE(Ym2612DacStream.WritePosition, Ym2612FrameSamples);
    }
    // The position does not move back, although the last write names a line inside the frame.
    EXPECT_EQ(Ym2612DacStream.WritePosition, 735u); // the last sample of the frame
    // The stream is already full, so the frame end has no samples left to fill.
    m.EndFrame();
}

} // namespace
