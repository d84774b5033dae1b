/*
 * Gives a game test a temporary folder and scripted dialogs. SetUp points the folder settings
 * there, empties ChosenFile and Boxes and installs the two dialog functions before it reopens the
 * display. A test then fills ChosenFile and sends commands; file requests are answered from it and
 * message texts collect in Boxes.
 */
#include "app_game_support.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "segacd/disc.h"

std::string ChosenFile;
std::vector<std::string> Boxes;

namespace {

bool ChooseTheFile(const char*, const char*, const char*, char* path, size_t size) {
    // The added 1 is the terminating null: a 10-character name needs size 11 or more, and one that
    // does not fit counts as cancelled.
    if (ChosenFile.empty() || ChosenFile.size() + 1 > size) return false;
    std::snprintf(path, size, "%s", ChosenFile.c_str());
    return true;
}
void RecordBox(const char* caption, const char* text) {
    Boxes.push_back(std::string(caption) + "|" + text);
}

} // namespace

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void GameTest::SetUp() {
    folder = std::filesystem::temp_directory_path() / (std::string(folderName_) + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (char* setting : {SxMFiles, SMSStateFiles, BRMFiles, SRMFiles, StateFiles, PatchFiles})
        std::snprintf(setting, kSettingPathSize, "%s", folder.c_str());
    SCDUSABIOS[0] = SCDJAPBIOS[0] = SCDEURBIOS[0] = GenesisBIOS[0] = '\0';
    SMSBIOSDisable = 1;
    CountryAutoDetect = 0;
    BRMPerGame = 1;
    LEDEnabled = 0;
    ChosenFile.clear();
    Boxes.clear();
    HostDialogs.ChooseOpenFile = ChooseTheFile;
    HostDialogs.MessageBox = RecordBox;
    DiscCloseImage();
    DiscSource = DiscSourceKind::Drive;
    CurrentRenderMode = 0;
    DisplayClose();
    DisplayOpenWindowed();
}

void GameTest::TearDown() {
    // The folder is removed last, so it still exists while the machine shuts down and the disc
    // image closes.
    AppShutdownMachine();
    DiscCloseImage();
    std::filesystem::remove_all(folder);
}

void GameTest::Command(int id) {
    AppWindowProc(AppMessage::Command, id, 0);
}

void GameTest::Frames(int count) {
    // Counts the frames returned, not the calls, so a last call returning more than 1 can pass
    // count.
    for (int frames = 0; frames < count;)
        frames += host.PlayOneSegment();
}
