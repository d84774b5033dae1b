// The controller ports: what the data registers answer for each kind of pad as TH is toggled.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "genesis/gen_pads.h"
#include "tests/case_names.h"

namespace {

constexpr uint8_t kThHigh = 0x40;
constexpr uint8_t kThLow = 0x00;

// Buttons in PadButtons (active low).
constexpr uint8_t kUp = 0x01, kC = 0x20, kA = 0x40, kStart = 0x80;
constexpr uint8_t kX = 0x04, kMode = 0x08;
constexpr uint8_t Pressed(uint8_t buttons) {
    return static_cast<uint8_t>(~buttons);
}

using TaloCaseNames::PrintTo; // cases print as their names in test output

struct Step {
    uint8_t write;
    uint8_t read;
};

struct PortCase {
    const char* name;
    int port; // 1 or 2
    uint8_t type;
    uint8_t main;
    uint8_t extra;
    std::vector<Step> steps;
};
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

// One write and one read per step, from the start of an input period with TH last written low.
// Pressed in the "buttons" cases: up, A on the 3-button pad; C, Start, X, Mode on the 6-button pad.
const PortCase kPortCases[] = {
    {"none_shows_th_and_high_inputs",
     1,
     0,
     0x00,
     0x00,
     {{kThLow, 0x3F}, {kThHigh, 0x7F}, {0xFF, 0x7F}, {0xBF, 0x3F}}},
    {"unknown_type_reads_as_none", 1, 5, 0x00, 0x00, {{kThHigh, 0x7F}, {kThLow, 0x3F}}},
    {"three_button_idle", 1, 1, 0xFF, 0xFF, {{kThHigh, 0x7F}, {kThLow, 0x33}}},
    {"three_button_buttons", 1, 1, Pressed(kUp | kA), 0xFF, {{kThHigh, 0x7E}, {kThLow, 0x22}}},
    {"three_button_never_extends",
     1,
     1,
     Pressed(kC | kStart),
     Pressed(kX | kMode),
     {{kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x13}}},
    {"six_button_idle",
     1,
     2,
     0xFF,
     0xFF,
     {{kThHigh, 0x7F},
      {kThLow, 0x33},
      {kThHigh, 0x7F},
      {kThLow, 0x33},
      {kThHigh, 0x7F},
      {kThLow, 0x30},
      {kThHigh, 0x7F},
      {kThLow, 0x3F}}},
    {"six_button_buttons",
     1,
     2,
     Pressed(kC | kStart),
     Pressed(kX | kMode),
     {{kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x10},
      {kThHigh, 0x53},
      {kThLow, 0x1F}}},
    {"six_button_on_port_2",
     2,
     2,
     Pressed(kC | kStart),
     Pressed(kX | kMode),
     {{kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x13},
      {kThHigh, 0x5F},
      {kThLow, 0x10},
      {kThHigh, 0x53},
      {kThLow, 0x1F}}},
    // Only TH falling counts: bits other than 6 changing in between change nothing.
    {"six_button_counts_only_th_edges",
     1,
     2,
     0xFF,
     0xFF,
     {{kThLow | 0x01, 0x33},
      {kThLow | 0x02, 0x33},
      {kThHigh, 0x7F},
      {kThLow, 0x33},
      {kThHigh | 0x3F, 0x7F},
      {kThLow | 0x3F, 0x33},
      {kThHigh, 0x7F},
      {kThLow | 0x80, 0x30}}},
};

class PadPort : public testing::Test {
  protected:
    void SetUp() override {
        std::fill(std::begin(IoRegisters), std::end(IoRegisters), 0);
        std::fill(std::begin(PadButtons), std::end(PadButtons), 0xFF);
        Joystick1Type = 1;
        Joystick2Type = 1;
        IoResetSixButtonState();
    }
    void TearDown() override { SetUp(); }

    static void Write(int port, uint8_t v) { port == 1 ? IoWritePort1(v) : IoWritePort2(v); }
    static uint8_t Read(int port) { return port == 1 ? IoReadPort1() : IoReadPort2(); }
    // One TH high, TH low pair, each written and read; returns the two answers.
    static std::pair<uint8_t, uint8_t> Cycle(int port) {
        Write(port, kThHigh);
        const uint8_t high = Read(port);
        Write(port, kThLow);
        return {high, Read(port)};
    }
    static void SetSixButtonPadWithButtons(int port) {
        (port == 1 ? Joystick1Type : Joystick2Type) = 2;
        PadButtons[(port - 1) * 2] = Pressed(kC | kStart);
        PadButtons[(port - 1) * 2 + 1] = Pressed(kX | kMode);
    }
    // Answers of the 6-button pad with C, Start, X and Mode pressed.
    static constexpr std::pair<uint8_t, uint8_t> kBasic = {0x5F, 0x13};
    static constexpr std::pair<uint8_t, uint8_t> kExtended = {0x53, 0x10};
};

class PadPortSequence : public PadPort, public testing::WithParamInterface<PortCase> {};

TEST_P(PadPortSequence, AnswersEachStep) {
    const PortCase& c = GetParam();
    (c.port == 1 ? Joystick1Type : Joystick2Type) = c.type;
    PadButtons[(c.port - 1) * 2] = c.main;
    PadButtons[(c.port - 1) * 2 + 1] = c.extra;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        Write(c.port, c.steps[i].write);
        EXPECT_EQ(Read(c.port), c.steps[i].read) << "step " << i;
        EXPECT_EQ(IoRegisters[c.port * 2], c.steps[i].write) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pads, PadPortSequence, testing::ValuesIn(kPortCases), TaloCaseNames::CaseName());

TEST_F(PadPort, AfterTheExtendedCycleEightFallingEdgesAnswerAsThreeButton) {
    SetSixButtonPadWithButtons(1);
    for (int i = 0; i < 2; ++i)
        Cycle(1);
    Write(1, kThHigh);
    Write(1, kThLow); // third falling edge
    EXPECT_EQ(Read(1), kExtended.second);
    EXPECT_EQ(Read(1), 0x1F); // second TH-low read: bits 0-3 set, counter to 8
    for (int edge = 1; edge < 8; ++edge)
        EXPECT_EQ(Cycle(1), kBasic) << "edge " << edge;
    // The eighth falling edge brings the extended answers back.
    EXPECT_EQ(Cycle(1), (std::pair<uint8_t, uint8_t>{kBasic.first, kExtended.second}));
    Write(1, kThHigh);
    EXPECT_EQ(Read(1), kExtended.first);
}

TEST_F(PadPort, TwoTHLowReadsAfterTheThirdEdgeClearThenSetTheLowBits) {
    Joystick1Type = 2;
    for (int i = 0; i < 2; ++i)
        Cycle(1);
    Write(1, kThHigh);
    Write(1, kThLow); // third falling edge
    EXPECT_EQ(Read(1), 0x30);
    EXPECT_EQ(Read(1), 0x3F);
    EXPECT_EQ(Read(1), 0x33); // back to 3-button answers
}

TEST_F(PadPort, ASecondSequenceInOnePeriodAnswersAsThreeButtonUntilTheNextPeriod) {
    SetSixButtonPadWithButtons(1);
    for (int i = 0; i < 4; ++i)
        Cycle(1); // the full extended cycle: counter now 8
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Cycle(1), kBasic) << "cycle " << i;
    // The host's next input period restarts the count.
    IoResetSixButtonState();
    EXPECT_EQ(IoSixButtonState.Counter[0], 3);
    EXPECT_EQ(IoSixButtonState.SecondRead[0], 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Cycle(1), kBasic);
    EXPECT_EQ(Cycle(1), (std::pair<uint8_t, uint8_t>{kBasic.first, kExtended.second}));
}

TEST_F(PadPort, PortsKeepTheirOwnCounters) {
    SetSixButtonPadWithButtons(1);
    SetSixButtonPadWithButtons(2);
    for (int i = 0; i < 3; ++i)
        Cycle(1);
    // Port 1 is in its extended cycle; port 2 has seen no edge.
    EXPECT_EQ(IoSixButtonState.Counter[0], 0);
    EXPECT_EQ(IoSixButtonState.Counter[1], 3);
    EXPECT_EQ(Cycle(2), kBasic);
}

TEST_F(PadPort, ThreeButtonPadDoesNotCountEdges) {
    for (int i = 0; i < 3; ++i)
        Cycle(1);
    EXPECT_EQ(IoSixButtonState.Counter[0], 3);
}

} // namespace
