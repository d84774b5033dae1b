// The whole program on the real platform layer (offscreen): start-up, a second of the idle machine,
// the window closed by the user, the shutdown sequence.
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/audio_output.h"
#include "host/platform/platform.h"
#include "host/platform/platform_internal.h"
#include "platform_qt.h"

namespace {

class ProgramTest : public testing::Test {
  protected:
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("talo_program_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        PlatformResetHooks();
    }
    // Runs the program until the window is closed a second after start-up; its result.
    int RunForASecond() {
        StartRealPlatform();
        QTimer::singleShot(1000, [] {
            if (PlatformWindowObject) PlatformWindowObject->close();
        });
        const int result = AppMain();
        PlatformUninstall();
        return result;
    }
};

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgramAndWritesTheSettings) {
    EXPECT_EQ(RunForASecond(), 1);
    EXPECT_EQ(PlatformWindowObject, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "Talo.ini"));
}

TEST_F(ProgramTest, WithoutASoundDeviceTheProgramRunsSilentInAlternateTiming) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AlternateTiming = 0;
    EXPECT_EQ(RunForASecond(), 1);
    EXPECT_FALSE(AudioBufferPresent);
    EXPECT_EQ(AlternateTiming, 1);
    if (driver)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
