// The Sega CD machine tests' fixture: powers the machine up on a BIOS file (the test BIOS of our own, or
// none) with every message box recorded instead of shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ScdRecordedBox {
    std::string caption;
    std::string text;
};

class ScdMachineTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Powers up for a country with the given BIOS file ("" for none) at 44100 Hz; false when it fails.
    bool PowerUp(const std::string& biosPath, uint8_t country = 0);
    // The assembled test BIOS, or "" when the cross assembler was missing.
    static std::string TestBiosPath();
    void RunFrames(int count);
    // Powers up with no BIOS (the box recorded and dropped): memories allocated and everything reset.
    void PowerUpBare();

  public:
    static std::vector<ScdRecordedBox> boxes;
};
