// tests/sms/sms_support.h: a powered-up Master System family machine for the tests, with cartridge
// images built in memory (or assembled Z80 programs) placed as the cartridge loader places them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/machine_types.h"

// The bytes of an assembled test program, empty when it was not built.
std::vector<uint8_t> LoadSmsProgram(const char* name);
// A path for a file of the tests in a folder of this process's own (made on first use), so that runs of
// the same case in parallel processes keep their files apart.
std::string SmsTempPath(const std::string& name);
// Four bytes that, appended to data, give the whole a CRC-32 of target.
std::vector<uint8_t> ForceCrc32(const std::vector<uint8_t>& data, uint32_t target);
// A cartridge image of `banks` 16 KB banks; byte 0x100 of every bank and its last byte hold the bank
// number, so a test sees which bank a slot shows.
std::vector<uint8_t> NumberedBanks(int banks);

class SmsMachine : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Powers up with the model and country, puts the image in the cartridge window (repeated over it),
    // looks the game up and hard-resets, as the host does after a load.
    void Start(const std::vector<uint8_t>& image, SmsModel model = SmsModel::MasterSystem,
               Country country = Country::Usa);
    void RunFrames(int frames);
    // Runs the Z80 alone for about `cycles` T-states from its PC, with the frame's hooks installed.
    void RunZ80(int cycles);
    uint8_t Ram(uint16_t address) const;
};
