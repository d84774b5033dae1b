// Whole frames of the Master System family: interrupts, the pause button, the display heights and
// borders, skipped frames and the end-of-frame sound.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "tests/sms/sms_support.h"
#include "z80/z80.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

class SmsFrame : public SmsMachine {
  protected:
    // The frame-counting program with VDP registers 0, 1 and 10 set as given.
    bool StartCounter(uint8_t r0, uint8_t r1, uint8_t r10, SmsModel model = SmsModel::MasterSystem,
                      Country country = Country::Usa) {
        std::vector<uint8_t> image = LoadSmsProgram("frame_counter");
        if (image.empty()) return false;
        image[0x100] = r0;
        image[0x101] = r1;
        image[0x102] = r10;
        Start(image, model, country);
        return true;
    }
    uint16_t Word(uint16_t address) const {
        return static_cast<uint16_t>(Ram(address) | Ram(static_cast<uint16_t>(address + 1)) << 8);
    }
};

TEST_F(SmsFrame, OneFrameInterruptPerFrame) {
    ASSERT_TRUE(StartCounter(0x04, 0x20, 0xFF)) << "the z80asm test program is missing";
    RunFrames(10);
    // The program enables the interrupt within line 0 of the first frame.
    EXPECT_EQ(Word(0xC010), 10);
    EXPECT_EQ(Word(0xC012), 10);
}

TEST_F(SmsFrame, LineInterruptOnEveryActiveLineWithCounterZero) {
    ASSERT_TRUE(StartCounter(0x14, 0x00, 0x00)) << "the z80asm test program is missing";
    RunFrames(1);
    const uint16_t first = Word(0xC012);
    RunFrames(1);
    // 192 active lines, and once more on line 0 of the next frame.
    EXPECT_EQ(Word(0xC012) - first, 193);
}

TEST_F(SmsFrame, LineInterruptEveryNthLine) {
    ASSERT_TRUE(StartCounter(0x14, 0x00, 0x0F)) << "the z80asm test program is missing";
    RunFrames(2);
    const uint16_t before = Word(0xC012);
    RunFrames(1);
    EXPECT_EQ(Word(0xC012) - before, 12); // lines 15, 31, ... 191
}

TEST_F(SmsFrame, HeldRequestReentersARoutineThatEnablesInterruptsBeforeTheStatusRead) {
    const std::vector<uint8_t> image = LoadSmsProgram("early_ei_irq");
    ASSERT_FALSE(image.empty()) << "the z80asm test program is missing";
    // The request stays raised when the Z80 takes it: the routine never gets to its status read, and
    // every entry leaves its return address on the stack.
    Start(image);
    RunFrames(3);
    const uint32_t entries = Z80Context.DE & 0xFFFF;
    EXPECT_EQ(Z80Context.HL & 0xFFFF, 0u);
    EXPECT_GT(entries, 1000u);
    EXPECT_LE(Z80Context.SP & 0xFFFF, 0xDFF0 - 2 * entries);
    // A request dropped when taken would run the routine once per frame.
    SetUp();
    Start(image);
    Z80Context.InterruptLines |= Z80IrqClearOnAccept;
    RunFrames(3);
    EXPECT_EQ(Z80Context.HL & 0xFFFF, 1u);
    EXPECT_EQ(Z80Context.DE & 0xFFFF, 1u);
}

TEST_F(SmsFrame, FlagsPendWithoutTheEnableBits) {
    ASSERT_TRUE(StartCounter(0x04, 0x00, 0xFF)) << "the z80asm test program is missing";
    RunFrames(2);
    EXPECT_EQ(SmsVdpRegisters.Status & 0x81, 0x81);
    EXPECT_EQ(Word(0xC012), 0);
}

TEST_F(SmsFrame, HoldingStartGivesOneNmiUntilReleased) {
    ASSERT_TRUE(StartCounter(0x04, 0x00, 0xFF)) << "the z80asm test program is missing";
    RunFrames(1);
    PadButtons[0] = 0x7F;
    RunFrames(5);
    EXPECT_EQ(Ram(0xC014), 1);
    PadButtons[0] = 0xFF;
    RunFrames(1);
    PadButtons[0] = 0x7F;
    RunFrames(2);
    EXPECT_EQ(Ram(0xC014), 2);

    // The Game Gear's Start button is no pause button.
    SmsFreeMemories();
    ASSERT_TRUE(StartCounter(0x04, 0x00, 0xFF, SmsModel::GameGear));
    PadButtons[0] = 0x7F;
    RunFrames(3);
    EXPECT_EQ(Ram(0xC014), 0);
}

struct HeightCase {
    const char* name;
    SmsModel model;
    Country country;
    uint8_t r0, r1;
    int active;
    int border; // lines of each border
};

const HeightCase kHeightCases[] = {
    {"ntsc_192", SmsModel::MasterSystem, Country::Usa, 0x06, 0x40, 192, 24},
    {"ntsc_224", SmsModel::MasterSystem, Country::Usa, 0x06, 0x50, 224, 8},
    {"ntsc_240_bits_give_192", SmsModel::MasterSystem, Country::Usa, 0x06, 0x48, 192, 24},
    {"pal_240", SmsModel::MasterSystem, Country::Europe, 0x06, 0x48, 240, 0},
    {"pal_224", SmsModel::MasterSystem, Country::Europe, 0x06, 0x50, 224, 8},
    {"game_gear_always_192", SmsModel::GameGear, Country::Europe, 0x06, 0x50, 192, 24},
};

class SmsHeights : public SmsFrame, public testing::WithParamInterface<HeightCase> {};

TEST_P(SmsHeights, ActiveLinesAndBorders) {
    const HeightCase& c = GetParam();
    Start(NumberedBanks(2), c.model, c.country);
    SmsVdpRegisters.Registers[0] = c.r0;
    SmsVdpRegisters.Registers[1] = c.r1;
    std::memset(LineBuffer, 0xEE, sizeof LineBuffer);
    SmsRunFrame();
    EXPECT_EQ(SmsMachineState.SmsActiveLines, c.active);
    EXPECT_EQ(FrameLineCount, c.country == Country::Europe ? 313 : 262);
    EXPECT_EQ(LineBufferCursor, c.active + 2 * c.border);
    EXPECT_EQ(LinePaletteCursor, c.active + 2 * c.border);
    const uint32_t head = c.model == SmsModel::GameGear ? 40 : 32;
    for (int line = 0; line < c.active + 2 * c.border; ++line)
        ASSERT_EQ(LineBuffer[line].Head, head) << line;
}

INSTANTIATE_TEST_SUITE_P(Heights, SmsHeights, testing::ValuesIn(kHeightCases), TaloCaseNames::CaseName());

TEST_F(SmsFrame, BorderLinesShowTheBackdropOrBlack) {
    Start(NumberedBanks(2));
    SmsVdpRegisters.Registers[7] = 0x03;
    SmsRunFrame();
    EXPECT_EQ(LineBuffer[0].Head, 32u);
    EXPECT_EQ(LineBuffer[0].Pixels[0], 16 + 3);
    EXPECT_EQ(LineBuffer[239].Pixels[255], 16 + 3);
    TotallyPointlessMode = 1;
    SmsRunFrame();
    EXPECT_EQ(LineBuffer[0].Head, 0u);
}

// The renderer keeps background rows between lines and frames: a tile rewritten through the data port
// in the middle of the active display shows from there on, and VRAM written between frames straight
// into memory shows in the next frame.
TEST_F(SmsFrame, VramWritesReachKeptBackgroundRows) {
    std::vector<uint8_t> image = NumberedBanks(2);
    const uint8_t program[] = {
        0xF3, 0x31, 0xF0, 0xDF,                         // di; ld sp,0xdff0
        0x3E, 0x40, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF, // register 1: display on
        0x3E, 0xFF, 0xD3, 0xBF, 0x3E, 0x82, 0xD3, 0xBF, // register 2: names at 0x3800
        0x3E, 0x04, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF, // register 0: mode 4
        0x01, 0xB0, 0x04,                               // ld bc,1200
        0x0B, 0x78, 0xB1, 0x20, 0xFB,                   // about 140 lines of waiting
        0x3E, 0x20, 0xD3, 0xBF, 0x3E, 0x40, 0xD3, 0xBF, // VRAM write from 0x0020: tile 1
        0x06, 0x08,                                     // ld b,8
        0xAF, 0xD3, 0xBE, 0x3E, 0xFF, 0xD3, 0xBE,       // each row: colour 2
        0xAF, 0xD3, 0xBE, 0xD3, 0xBE, 0x10, 0xF2,       // djnz
        0x18, 0xFE,                                     // jr $
    };
    std::copy(std::begin(program), std::end(program), image.begin());
    Start(image);
    for (int i = 0; i < 8 * 4; ++i)
        SmsVdpVram[0x20 + i] = (i % 4 == 0) ? 0xFF : 0x00; // tile 1: colour 1
    for (int i = 0; i < 32 * 28; ++i) {
        SmsVdpVram[0x3800 + 2 * i] = 1;
        SmsVdpVram[0x3801 + 2 * i] = 0;
    }
    SmsVdpVram[0x3F00] = 0xD0;
    SmsRunFrame();
    ASSERT_EQ(SmsMachineState.SmsActiveLines, 192);
    // (The first active line shows the backdrop: the display has just been switched on.)
    EXPECT_EQ(LineBuffer[24 + 1].Pixels[100], 0x01) << "an early active line, before the write";
    EXPECT_EQ(LineBuffer[24 + 191].Pixels[100], 0x02) << "the last active line, after it";
    for (int line = 2; line < 192; ++line)
        ASSERT_GE(LineBuffer[24 + line].Pixels[100], LineBuffer[24 + line - 1].Pixels[100]) << line;
    SmsRunFrame();
    for (int line = 0; line < 192; ++line)
        ASSERT_EQ(LineBuffer[24 + line].Pixels[7], 0x02) << line;
    SmsVdpVram[0x3800 + 64 * 5 + 2] = 0; // row 5, column 1: tile 0
    SmsRunFrame();
    EXPECT_EQ(LineBuffer[24 + 40].Pixels[8], 0x00);
    EXPECT_EQ(LineBuffer[24 + 40].Pixels[7], 0x02);
    EXPECT_EQ(LineBuffer[24 + 48].Pixels[8], 0x02);
}

TEST_F(SmsFrame, SkippedFrameWritesNoRecordsButRunsTheMachine) {
    ASSERT_TRUE(StartCounter(0x04, 0x20, 0xFF)) << "the z80asm test program is missing";
    SkipRender = 1;
    std::memset(LineBuffer, 0xEE, sizeof LineBuffer);
    RunFrames(3);
    EXPECT_EQ(LineBufferCursor, 0);
    EXPECT_EQ(LinePaletteCursor, 0);
    EXPECT_EQ(LineBuffer[0].Head, 0xEEEEEEEEu);
    EXPECT_EQ(Word(0xC010), 3);
}

TEST_F(SmsFrame, SoundStartsFromSilenceWithoutTheFmUnit) {
    ASSERT_TRUE(StartCounter(0x04, 0x00, 0xFF)) << "the z80asm test program is missing";
    std::fill(SoundMixBuffer, SoundMixBuffer + 2 * kSoundMixPairs, int16_t{1000});
    // The program sets tone 0 to full volume and changes its period continually.
    RunFrames(2);
    bool varied = false;
    for (int i = 1; i < 2 * SamplesPerFrame; ++i)
        varied |= SoundMixBuffer[i] != SoundMixBuffer[0];
    EXPECT_TRUE(varied);
    for (int i = 0; i < 2 * SamplesPerFrame; ++i)
        ASSERT_LE(std::abs(SoundMixBuffer[i]), 5631 / 2 + 1) << i;
}

} // namespace

namespace {

class SmsFmSound : public SmsMachine {
  protected:
    // Keys channel 0 on with instrument 1 at full volume, through the ports as a game does.
    static void KeyOnChannelZero() {
        SmsPortOut(0xF2, 0x01);
        SmsPortIn(0xF2);
        const uint8_t writes[][2] = {{0x30, 0x10}, {0x10, 0x80}, {0x20, 0x1C}};
        for (const auto& w : writes) {
            SmsPortOut(0xF0, w[0]);
            SmsPortOut(0xF1, w[1]);
        }
    }
    static int Peak() {
        int peak = 0;
        for (int i = 0; i < 2 * SamplesPerFrame; ++i)
            peak = std::max(peak, std::abs(int{SoundMixBuffer[i]}));
        return peak;
    }
};

TEST_F(SmsFmSound, FmUnitPlaysOnlyWhenDetectedAndEnabled) {
    Start(NumberedBanks(2));
    KeyOnChannelZero();
    RunFrames(3);
    EXPECT_GT(Peak(), 100);

    SmsFmUnitState = 1; // YM2413Disable
    Start(NumberedBanks(2));
    KeyOnChannelZero();
    RunFrames(3);
    EXPECT_EQ(Peak(), 0);
}

} // namespace
