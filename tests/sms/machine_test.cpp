// The Master System family's power-up, resets, BIOS choice and per-game table.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "tests/sms/sms_support.h"
#include "z80/z80.h"

#include "tests/case_names.h"

namespace {

using TaloCaseNames::PrintTo;

// Returns the path even when the file cannot be opened, so a caller notices a failed write only by
// what the machine then does with that path. The file stays on disk until the caller removes it.
std::string WriteTempFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = SmsTempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

class SmsSetUp : public SmsMachine {};

TEST_F(SmsSetUp, WithoutBiosTheCartridgeStartsAtOnce) {
    Start(NumberedBanks(4));
    const SmsMachineStateRecord& m = SmsMachineState;
    EXPECT_EQ(m.SmsMemoryControl, 0xAB);
    EXPECT_EQ(Ram(0xC000), 0xAB);
    EXPECT_EQ(Z80Context.SP & 0xFFFF, 0xDFF0u);
    EXPECT_EQ(Z80Context.Pc, 0u);
    EXPECT_EQ(m.SmsBankRegisters[0], 0);
    EXPECT_EQ(m.SmsBankRegisters[1], 1);
    EXPECT_EQ(m.SmsBankRegisters[2], 2);
    EXPECT_EQ(Ram(0x4100), 1);
    EXPECT_EQ(Ram(0x8100), 2);
    // The last four bytes of RAM mirror the mapper registers: the control byte first, then the
    // banks of slots 0, 1 and 2, which gives 0, 0, 1, 2.
    const uint8_t mirror[4] = {Ram(0xDFFC), Ram(0xDFFD), Ram(0xDFFE), Ram(0xDFFF)};
    EXPECT_EQ(std::vector<uint8_t>(mirror, mirror + 4), (std::vector<uint8_t>{0, 0, 1, 2}));
    EXPECT_EQ(m.SmsResetButton, 0x10);
    EXPECT_EQ(GameGearStereo, 0xFF);
    EXPECT_EQ(SmsFmUnitState & 0x0A, 0x0A);
}

TEST_F(SmsSetUp, BiosOfTheCountryRunsFirstAndStartsTheCartridge) {
    const std::vector<uint8_t> bios = LoadSmsProgram("bios_stub");
    const std::vector<uint8_t> cart = LoadSmsProgram("frame_counter");
    ASSERT_FALSE(bios.empty() || cart.empty()) << "the z80asm test program is missing";
    const std::string path = WriteTempFile("sms_bios.bin", bios);
    // The same stub serves as the Japanese and the Game Gear BIOS. Memory control then tells what
    // each start below chose: 0xE7 for the BIOS, 0xAB for the cartridge.
    std::snprintf(SMSJAPBIOS, sizeof SMSJAPBIOS, "%s", path.c_str());
    std::snprintf(GGBIOS, sizeof GGBIOS, "%s", path.c_str());
    // The USA console has no BIOS configured: the Japanese file is not its own.
    Start(cart, SmsModel::MasterSystem, Country::Usa);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);

    Start(cart, SmsModel::MasterSystem, Country::Japan);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xE7);
    EXPECT_EQ(Ram(0), bios[0]);
    // A short BIOS file leaves the cartridge's bytes after its own length.
    EXPECT_EQ(RomImage[kSmsBiosOffset + 0x100], cart[0x100]);
    // No new Start happens here, so the change from 0xE7 to 0xAB and the cartridge byte at address
    // 0 must come from the stub running on the emulated Z80 during these frames.
    RunFrames(3);
    EXPECT_EQ(Ram(0xC100), 0x42);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);
    EXPECT_EQ(Ram(0), cart[0]);
    EXPECT_GT(Ram(0xC016) | Ram(0xC017), 0);

    // With the setting on, no BIOS whatever the paths.
    SMSBIOSDisable = 1;
    Start(cart, SmsModel::MasterSystem, Country::Japan);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);
    // The setting is global and would otherwise still be on for the Game Gear start that expects
    // 0xE7.
    SMSBIOSDisable = 0;

    // A Game Gear takes only its own BIOS path.
    GGBIOS[0] = '\0';
    Start(cart, SmsModel::GameGear, Country::Japan);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);
    std::snprintf(GGBIOS, sizeof GGBIOS, "%s", path.c_str());
    // The Master System found no BIOS for the USA above; the Game Gear takes its own path with
    // that same country.
    Start(cart, SmsModel::GameGear, Country::Usa);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xE7);

    // A missing file is passed over silently.
    std::snprintf(GGBIOS, sizeof GGBIOS, "%s", SmsTempPath("no_such_bios.bin").c_str());
    Start(cart, SmsModel::GameGear, Country::Usa);
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);
    std::remove(path.c_str());
}

TEST_F(SmsSetUp, SoftResetPressesTheButtonOnAMasterSystemAndResetsAGameGear) {
    Start(NumberedBanks(2));
    SmsMemoryImage[0xC100] = 0x55;
    // An arbitrary address that a reset would replace with 0. Finding it unchanged after the soft
    // reset shows that the Master System program was not restarted.
    Z80Context.Pc = 0x1234;
    SmsSoftReset();
    EXPECT_EQ(SmsMachineState.SmsResetButton, 0);
    EXPECT_EQ(Z80Context.Pc, 0x1234u);

    Start(NumberedBanks(2), SmsModel::GameGear);
    Z80Context.Pc = 0x1234;
    // Slot 1 holds bank 1 after power-up, so reading 1 instead of 7 afterwards shows that the Game
    // Gear's mapper was reset too.
    SmsMachineState.SmsBankRegisters[1] = 7;
    SmsSoftReset();
    EXPECT_EQ(Z80Context.Pc, 0u);
    EXPECT_EQ(SmsMachineState.SmsBankRegisters[1], 1);
    EXPECT_EQ(SmsMachineState.SmsResetButton, 0x10);
}

TEST_F(SmsSetUp, EuropeRunsAtFiftyFrames) {
    Start(NumberedBanks(2), SmsModel::MasterSystem, Country::Europe);
    EXPECT_EQ(FrameRate, 50);
    EXPECT_EQ(SamplesPerFrame, 44100 / 50);
    Start(NumberedBanks(2), SmsModel::MasterSystem, Country::Japan);
    EXPECT_EQ(FrameRate, 60);
}

// One forced CRC and what the lookup must leave behind for it: the country, the game switches, and
// with late a first-frame state of 3 instead of 0.
struct GameCase {
    const char* name;
    uint32_t crc;
    uint8_t country; // 0xFF: kept
    bool noSlot2, nameMask, eeprom, flat, late;
};

const GameCase kGameCases[] = {
    {"europe_row", 0x72420F38, 2, false, false, false, false, false},
    {"usa_row", 0x6C827520, 0, false, false, false, false, false},
    {"no_slot2_usa", 0xAA4D4B5A, 0, true, false, false, false, false},
    {"no_slot2_europe", 0xB840A446, 2, true, false, false, false, false},
    {"name_table_mask", 0x32759751, 1, false, true, false, false, false},
    {"late_first_frame", 0x100B77B2, 0, false, false, false, false, true},
    {"serial_eeprom_keeps_country", 0x36EBCD6D, 0xFF, false, false, true, false, false},
    {"flat_memory_map", 0x622010E1, 1, false, false, false, true, false},
    {"unknown", 0x12345678, 0xFF, false, false, false, false, false},
};

class GameTable : public SmsMachine, public testing::WithParamInterface<GameCase> {};

TEST_P(GameTable, ForcedCrcSelectsTheRowsSwitches) {
    const GameCase& c = GetParam();
    std::vector<uint8_t> image = NumberedBanks(1);
    // One bank less four bytes: 0x3FFC plus the four-byte tail makes 0x4000 again. The tail brings
    // the CRC-32 of the whole image to the wanted value, so a row can be tested without the game
    // it belongs to.
    image.resize(0x3FFC);
    const std::vector<uint8_t> tail = ForceCrc32(image, c.crc);
    image.insert(image.end(), tail.begin(), tail.end());
    ASSERT_TRUE(SmsInit(0, 2, false));
    std::memcpy(RomImage, image.data(), image.size());
    // SmsLookUpGame is passed only the country; the image and its length reach it through RomImage
    // and RomSize, so both must be set before the call.
    RomSize = static_cast<uint32_t>(image.size());
    uint8_t country = 0xFF;
    SmsLookUpGame(country);
    EXPECT_EQ(country, c.country);
    EXPECT_EQ(SmsGameSwitches.NoSlot2Register, c.noSlot2);
    EXPECT_EQ(SmsGameSwitches.NameTableMask, c.nameMask);
    EXPECT_EQ(SmsGameSwitches.SerialEeprom, c.eeprom);
    EXPECT_EQ(SmsGameSwitches.FlatMemoryMap, c.flat);
    EXPECT_EQ(SmsMachineState.SmsFirstFrameState, c.late ? 3 : 0);
    if (c.eeprom) {
        EXPECT_EQ(BatteryRamRange.End, 128u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GameTable, testing::ValuesIn(kGameCases), TaloCaseNames::CaseName());

TEST_F(SmsSetUp, EveryTableRowIsFoundByItsCrc) {
    ASSERT_TRUE(SmsInit(0, 2, false));
    std::vector<uint8_t> image(0x4000 - 4, 0x3C);
    for (const auto& row : SmsGameTable) {
        std::vector<uint8_t> whole = image;
        const std::vector<uint8_t> tail = ForceCrc32(whole, row[0]);
        whole.insert(whole.end(), tail.begin(), tail.end());
        std::memcpy(RomImage, whole.data(), whole.size());
        RomSize = static_cast<uint32_t>(whole.size());
        // Set anew for each row, so that no row can pass on the country left by the one before.
        uint8_t country = 0xFF;
        SmsLookUpGame(country);
        // The low two bits of the second column hold the country, and 3 means none is forced: bits
        // of 2 must give 2, bits of 3 must leave 0xFF.
        const uint8_t expected = (row[1] & 3) == 3 ? 0xFF : static_cast<uint8_t>(row[1] & 3);
        EXPECT_EQ(country, expected) << std::hex << row[0];
    }
}

TEST_F(SmsSetUp, FlatMappedGameNeverGetsABios) {
    const std::vector<uint8_t> bios = LoadSmsProgram("bios_stub");
    ASSERT_FALSE(bios.empty()) << "the z80asm test program is missing";
    const std::string path = WriteTempFile("sms_bios_flat.bin", bios);
    std::snprintf(SMSUSABIOS, sizeof SMSUSABIOS, "%s", path.c_str());
    std::vector<uint8_t> image = NumberedBanks(3);
    // Drops four bytes to make room for the tail, so the image stays exactly three banks long.
    image.resize(image.size() - 4);
    const std::vector<uint8_t> tail = ForceCrc32(image, 0x092F29D6);
    image.insert(image.end(), tail.begin(), tail.end());
    Start(image, SmsModel::MasterSystem, Country::Usa);
    EXPECT_TRUE(SmsGameSwitches.FlatMemoryMap);
    // Start asked for the USA, so Japan here comes from the table row.
    EXPECT_EQ(CurrentCountry, static_cast<uint8_t>(Country::Japan));
    EXPECT_EQ(SmsMachineState.SmsMemoryControl, 0xAB);
    std::remove(path.c_str());
}

TEST_F(SmsSetUp, LateFirstFrameAfterEveryHardResetButNotASoftOne) {
    std::vector<uint8_t> image = LoadSmsProgram("frame_counter");
    ASSERT_FALSE(image.empty()) << "the z80asm test program is missing";
    // Pads a shorter program with zeros but would cut off a longer one, so the program has to fit
    // in 0x3FFC bytes.
    image.resize(0x4000 - 4);
    const std::vector<uint8_t> tail = ForceCrc32(image, 0x100B77B2);
    image.insert(image.end(), tail.begin(), tail.end());
    Start(image);
    EXPECT_EQ(SmsMachineState.SmsFirstFrameState, 3);
    SmsRunFrame();
    EXPECT_EQ(SkipRender, 1);
    EXPECT_EQ(SmsMachineState.SmsFirstFrameState, 2);
    EXPECT_EQ(Ram(0xC010), 0); // no frame interrupt in the shortened frame
    SkipRender = 0;
    SmsRunFrame();
    EXPECT_EQ(Ram(0xC010), 1);
    // A soft reset keeps the 2 reached after the first frame, while the hard reset below goes back
    // to 3.
    SmsSoftReset();
    EXPECT_EQ(SmsMachineState.SmsFirstFrameState, 2);
    SmsHardReset();
    EXPECT_EQ(SmsMachineState.SmsFirstFrameState, 3);
}

} // namespace
