/*
 * Swaps the host's message-box hook for one that appends to a list shared by all tests, so a test
 * can check what would have been shown. SetUp has to run before a power-up and TearDown puts the
 * saved hooks back. PowerUp copies the BIOS path into the chosen country's setting before it
 * starts the machine.
 */
#include "scd_fixture_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/host_dialogs.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/scd_machine.h"

std::vector<ScdRecordedBox> ScdMachineTest::boxes;

namespace {
void RecordBox(const char* caption, const char* text) {
    ScdMachineTest::boxes.push_back({caption, text});
}
HostDialogHooksRecord savedDialogs;
} // namespace

void ScdMachineTest::SetUp() {
    savedDialogs = HostDialogs;
    HostDialogs.MessageBox = RecordBox;
    boxes.clear();
    CurrentMachine = MachineKind::SegaCd;
}

void ScdMachineTest::TearDown() {
    HostDialogs = savedDialogs;
}

std::string ScdMachineTest::TestBiosPath() {
    const std::string path = std::string(TALO_SCD_PROGRAM_DIR) + "/scd_test_bios.bin";
    return std::ifstream(path).good() ? path : std::string();
}

bool ScdMachineTest::PowerUp(const std::string& biosPath, uint8_t country) {
    // Indexed by country, so only 0, 1 and 2 are valid: 1 fills SCDJAPBIOS.
    char* settings[3] = {SCDUSABIOS, SCDJAPBIOS, SCDEURBIOS};
    std::snprintf(settings[country], kSettingPathSize, "%s", biosPath.c_str());
    return ScdPowerUp(country, 2, 1) == 1;
}

void ScdMachineTest::RunFrames(int count) {
    for (int i = 0; i < count; ++i)
        ScdRunFrame();
}

void ScdMachineTest::PowerUpBare() {
    ASSERT_TRUE(PowerUp("/nonexistent/bios.bin"));
    boxes.clear();
}
