// The PCM chip: register window, rate steps, loops, channel on/off and restarts, sign and magnitude,
// saturation, address read-out and the frame's mix.
#include <cstring>

#include "common/shared_state.h"
#include "scd_fixture_support.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

// Programs the PCM chip through its register window and checks channel state and rendered samples.
// Sound needs a fixed order: select a channel, program it, turn sounding on with register 7, then
// clear the channel's bit in register 8. Rendering is driven by FrameLine: PcmRenderToLine carries
// on from PcmSamplesDone to the samples due at that line, so SetUp puts both back to 0.
class PcmTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        PowerUpBare(); // 44100 Hz, 60 frames per second
        FrameLine = 0;
        PcmSamplesDone = 0;
    }
    static void Reg(uint32_t r, uint8_t v) { PcmWrite(0xFF0001 + r * 2, v); }
    // Bit 6 makes register 7 choose a channel instead of a wave bank. Bit 7 is clear here, so
    // selecting also turns sounding off; a test that wants sound writes 0xC0 afterwards.
    static void Select(int channel) { Reg(7, static_cast<uint8_t>(0x40 | channel)); }
    // Programs the selected channel fully.
    static void Program(uint8_t env, uint8_t pan, uint16_t fd, uint16_t ls, uint8_t st) {
        Reg(0, env);
        Reg(1, pan);
        Reg(2, static_cast<uint8_t>(fd));
        Reg(3, static_cast<uint8_t>(fd >> 8));
        Reg(4, static_cast<uint8_t>(ls));
        Reg(5, static_cast<uint8_t>(ls >> 8));
        Reg(6, st);
    }
    static void RenderLines(int line) {
        FrameLine = line;
        PcmRenderToLine();
    }
};

TEST_F(PcmTest, RateStepsAndVolumes) {
    Select(2);
    Program(0x40, 0x3C, 0x0800, 0, 0);
    // Step is (FD x rate factor) >> 11, so FD 0x0800 gives the factor itself. At 11025 Hz the
    // factor is four times as large, and 0xFFFF x 193808 no longer fits in 32 bits. The low nibble
    // of PAN scales the left volume and the high nibble the right.
    EXPECT_EQ(PcmChannels[2].Step, 48452u);
    EXPECT_EQ(PcmChannels[2].LeftVolume, 0x40u * 0xC);
    EXPECT_EQ(PcmChannels[2].RightVolume, 0x40u * 3);
    ASSERT_EQ(ScdPowerUp(0, 0, 0), 1); // 11025 Hz
    EXPECT_EQ(PcmRateFactor, 193808u);
    Reg(2, 0xFF);
    Reg(3, 0xFF);
    EXPECT_EQ(PcmChannels[2].Step, 6201761u) << "(0xFFFF x 193808) >> 11 with no bit lost";
}

TEST_F(PcmTest, ControlSelectsChannelOrBankAndWindowReachesTheBank) {
    Reg(7, 0xC3);
    EXPECT_EQ(PcmControl.Channel, 3);
    EXPECT_EQ(PcmControl.Sounding, 1);
    Reg(7, 0x85);
    EXPECT_EQ(PcmControl.WaveBank, 5);
    // The window shows wave RAM on odd addresses: (0xFF2003 - 0xFF2001) / 2 = 1, in bank 5 of
    // 0x1000 bytes each, is 0x5001.
    PcmWrite(0xFF2003, 0x42);
    EXPECT_EQ(PcmRam[0x5001], 0x42);
    EXPECT_EQ(PcmRead(0xFF2003), 0x42);
    EXPECT_EQ(PcmRead(0xFF2002), 0xFF) << "even bytes read 0xFF";
    EXPECT_EQ(PcmRead(0xFF0001), 0xFF);
}

TEST_F(PcmTest, LoopSkipsTheMarkerAndFdZeroHolds) {
    // Bytes 0x100-0x103 then the marker; LS at the run's start.
    const uint8_t run[5] = {0x01, 0x02, 0x03, 0x04, 0xFF};
    std::memcpy(PcmRam + 0x100, run, 5);
    Select(0);
    Program(0x40, 0x11, 0x0800 * 3, 0x100, 0x01); // about two wave bytes per pair
    Reg(7, 0xC0);
    Reg(8, 0xFE);
    for (int line = 1; line < 200; ++line) {
        RenderLines(line);
        EXPECT_NE(PcmChannels[0].Sample, 0xFF);
        EXPECT_GE(PcmChannels[0].Address >> 16, 0x100u);
        EXPECT_LE(PcmChannels[0].Address >> 16, 0x103u);
    }
    Select(0);
    Reg(2, 0);
    Reg(3, 0);
    const uint32_t held = PcmChannels[0].Address;
    RenderLines(250);
    EXPECT_EQ(PcmChannels[0].Address, held) << "FD 0 holds the channel on one byte";
}

TEST_F(PcmTest, OnOffRestartsOnlyStoppedChannels) {
    Select(0);
    Program(0x10, 0x11, 0x0800, 0, 0x02);
    Reg(7, 0xC0);
    Reg(8, 0xFE);
    RenderLines(10);
    const uint32_t playing = PcmChannels[0].Address;
    EXPECT_GT(playing, 0x02000000u);
    Reg(8, 0xFE);
    EXPECT_EQ(PcmChannels[0].Address, playing) << "on again: no restart";
    Reg(8, 0xFF);
    Reg(8, 0xFE);
    EXPECT_EQ(PcmChannels[0].Address, 0x02000000u) << "off then on: back to ST x 256";
    RenderLines(20);
    // A new ST does not move a playing channel; it takes effect at the next restart, here when
    // sounding goes off.
    Reg(6, 0x05);
    EXPECT_NE(PcmChannels[0].Address, 0x05000000u) << "a playing channel keeps its place after ST";
    RenderLines(30);
    Reg(7, 0x40); // sounding off
    EXPECT_EQ(PcmChannels[0].Address, 0x05000000u) << "sounding off: every channel to its start";
    const uint32_t parked = PcmChannels[0].Address;
    RenderLines(40);
    EXPECT_EQ(PcmChannels[0].Address, parked) << "not rendered while sounding is off";
}

TEST_F(PcmTest, SignAndMagnitude) {
    struct SampleCase {
        uint8_t byte;
        int16_t value; // ENV 0xFF, PAN 0xFF: volume 3825
    };
    // Bit 7 set means negative and the low seven bits are the magnitude. The magnitude is scaled
    // before the sign is applied: 0x81 gives -(3825 >> 6) = -59, where shifting -3825 would give
    // -60.
    for (const SampleCase& c :
         {SampleCase{0x81, -((3825 * 1) >> 6)}, SampleCase{0x01, (3825 * 1) >> 6}, SampleCase{0x80, 0},
          SampleCase{0x00, 0}, SampleCase{0x7F, 7590}, SampleCase{0xFE, -((3825 * 0x7E) >> 6)}}) {
        std::memset(PcmRam, c.byte, 0x1000);
        PcmRam[0x1000] = 0xFF;
        PcmSamplesDone = 0;
        FrameLine = 0;
        Select(0);
        Program(0xFF, 0xFF, 0x0100, 0, 0);
        Reg(7, 0xC0);
        Reg(8, 0xFE);
        RenderLines(5);
        EXPECT_EQ(PcmBuffer[4], c.value) << std::hex << int(c.byte);
        EXPECT_EQ(PcmBuffer[5], c.value);
        // The channel has to be off here, or the next pass's switch-on would not restart it.
        Reg(8, 0xFF);
    }
}

TEST_F(PcmTest, EightChannelsSaturateAndMixSaturates) {
    std::memset(PcmRam, 0x7F, 0x1000);
    for (int c = 0; c < 8; ++c) {
        Select(c);
        Program(0xFF, 0xFF, 0x0800, 0, 0);
    }
    Reg(7, 0xC0);
    Reg(8, 0x00);
    FrameLine = FrameLineCount;
    PcmRenderToLine();
    // 44100 / 60 = 735 pairs. Eight channels at 7590 add up to 60720 and are held at 0x3FFF;
    // adding that to 0x5000 gives 36863, which the mix holds at 0x7FFF.
    EXPECT_EQ(PcmSamplesDone, 735);
    for (int i = 0; i < 735 * 2; ++i)
        ASSERT_EQ(PcmBuffer[i], 0x3FFF) << i;
    for (int i = 0; i < SamplesPerFrame * 2; ++i)
        SoundMixBuffer[i] = 0x5000;
    PcmMix();
    EXPECT_EQ(SoundMixBuffer[0], 0x7FFF);
    EXPECT_EQ(SoundMixBuffer[735 * 2 - 1], 0x7FFF);
}

TEST_F(PcmTest, AddressReadOutCatchesUpFirst) {
    Select(0);
    Program(0x10, 0x11, 0x0800, 0, 0x12);
    Reg(7, 0xC0);
    Reg(8, 0xFE);
    FrameLine = 100;
    const uint8_t low = PcmRead(0xFF0021);
    const uint8_t high = PcmRead(0xFF0023);
    EXPECT_EQ(PcmSamplesDone, static_cast<int32_t>(PcmLineSamples[100]));
    const uint32_t address = PcmChannels[0].Address;
    EXPECT_EQ(low, static_cast<uint8_t>(address >> 16));
    EXPECT_EQ(high, static_cast<uint8_t>(address >> 24));
    EXPECT_GT(address, 0x12000000u);
}

TEST_F(PcmTest, ResetSilencesButKeepsTheBank) {
    // Bit 6 is clear, so this sets bank 7; the Select that follows has it set and leaves the bank
    // alone.
    Reg(7, 0x87);
    Select(1);
    Program(1, 2, 3, 4, 5);
    PcmReset();
    EXPECT_EQ(PcmControl.WaveBank, 7);
    EXPECT_EQ(PcmControl.OnMask, 0);
    EXPECT_EQ(PcmControl.Sounding, 0);
    EXPECT_EQ(PcmChannels[1].Fd, 0);
}

} // namespace
