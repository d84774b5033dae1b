// A Genesis game as a user plays it: the cartridge chosen through File > Load Genesis ROM (Ctrl+G), the
// frames run by the main loop, the picture presented, the sound handed to the sound buffer, and the
// game's save memory written to its ".srm" file when the program ends.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>
#include <vector>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "host/audio_output.h"
#include "platform_fake.h"
#include "save_memory_cartridge.h"

namespace {

std::string ChosenFile;
bool ChooseTheFile(const char*, const char*, const char*, char* path, size_t size) {
    if (ChosenFile.size() + 1 > size) return false;
    std::snprintf(path, size, "%s", ChosenFile.c_str());
    return true;
}

// Runs the Genesis machine on the fake platform, with save, patch and state files all in one
// temporary folder that lasts for a single test. Tests call Load first, then run frames or send
// keys, and look at the fake platform, the last message or the folder.
class GenesisGameTest : public testing::Test {
  protected:
    HostFixture host{false};
    std::filesystem::path folder;
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("talo_game_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::snprintf(SRMFiles, sizeof SRMFiles, "%s", folder.c_str());
        std::snprintf(PatchFiles, sizeof PatchFiles, "%s", folder.c_str());
        std::snprintf(StateFiles, sizeof StateFiles, "%s", folder.c_str());
        HostDialogs.ChooseOpenFile = ChooseTheFile;
        GenesisBIOS[0] = '\0';
        CurrentRenderMode = 0;
        DisplayClose();
        DisplayOpenWindowed();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void Load(const std::filesystem::path& image) {
        // The name must be in place before the key is sent, because the load command asks
        // ChooseTheFile for it while the key is being handled.
        ChosenFile = image.string();
        AppTranslateAccelerator('G', kAppKeyControl, 0);
    }
};

TEST_F(GenesisGameTest, TheVdpTestCartridgeShowsItsMenu) {
    const std::filesystem::path image =
        std::filesystem::path(TALO_TESTDATA_DIR) / "genesis/vdp-basic-tests.gen";
    // Without the image the test is skipped, not failed.
    if (!std::filesystem::exists(image)) GTEST_SKIP() << "no " << image;
    Load(image);
    ASSERT_EQ(CurrentMachine, MachineKind::Genesis);
    EXPECT_STREQ(AppLastMessage, "Genesis Startup");
    EXPECT_NE(FakePlatform.Title.find("- Genesis"), std::string::npos) << FakePlatform.Title;
    int frames = 0;
    while (frames < 300)
        frames += host.PlayOneSegment();
    // Every frame's sound went into the buffer, one segment each.
    EXPECT_EQ(FakePlatform.WriteOffsets.size(), 300u);
    // Rows of the surface are 640 pixels apart though only 320 of each are read, so x 5 on row 2
    // is at 2 * 640 + 5 = 1285. A blank picture would leave one colour in the set, hence the
    // minimum of two.
    std::set<uint16_t> colours;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            colours.insert(FakePlatform.Surface[static_cast<size_t>(y) * 640 + x]);
    EXPECT_GE(colours.size(), 2u) << "the menu's text";
}

TEST_F(GenesisGameTest, AGameThatWritesItsSaveMemoryLeavesItsFileOnExit) {
    const std::filesystem::path file = folder / "savegame.bin";
    ASSERT_TRUE(WriteSaveMemoryCartridge(file)) << "the assembled test program is missing";
    Load(file);
    ASSERT_EQ(CurrentMachine, MachineKind::Genesis);
    for (int frames = 0; frames < 60;)
        frames += host.PlayOneSegment();
    // The check follows the shutdown, and the save file takes the cartridge's stem: savegame.bin
    // gives savegame.srm.
    AppShutdown();
    ExpectTheGamesSaveMemory(folder / "savegame.srm");
}

TEST_F(GenesisGameTest, QuickSaveAndLoadUseTheGamesSlotFile) {
    const std::filesystem::path image =
        std::filesystem::path(TALO_TESTDATA_DIR) / "genesis/vdp-basic-tests.gen";
    if (!std::filesystem::exists(image)) GTEST_SKIP() << "no " << image;
    Load(image);
    for (int frames = 0; frames < 10;)
        frames += host.PlayOneSegment();
    // The slot number ends the state file's extension, so slot 3 is saved as .gs3.
    StateSlot = 3;
    AppTranslateAccelerator(0x74, 0, 0); // F5
    EXPECT_STREQ(AppLastMessage, "State Slot 3 Saved");
    EXPECT_TRUE(std::filesystem::exists(folder / "vdp-basic-tests.gs3"));
    AppTranslateAccelerator(0x77, 0, 0); // F8
    EXPECT_STREQ(AppLastMessage, "State Slot 3 Loaded");
    // Nothing has been saved to slot 4 in this test's folder, so the load must replace the success
    // message left by slot 3 with an error.
    StateSlot = 4;
    AppTranslateAccelerator(0x77, 0, 0);
    EXPECT_STREQ(AppLastMessage, "ERROR Loading State!");
}

} // namespace
