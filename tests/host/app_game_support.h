// tests/host/app_game_support.h: games played through the real commands on the fake platform: a folder of
// the test's own for the game, save and state files, a file chooser that answers with ChosenFile, and
// message boxes recorded in Boxes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform_fake.h"

extern std::string ChosenFile;         // the chooser's answer; empty: cancelled
extern std::vector<std::string> Boxes; // "caption|text" of each message box of the loaders and machines

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The real machines with no BIOS images, every folder setting at the test's folder, a 320x240 window.
class GameTest : public testing::Test {
  protected:
    explicit GameTest(const char* folderName) : folderName_(folderName) {}
    void SetUp() override;
    void TearDown() override;
    void Command(int id);
    void Frames(int count);

    HostFixture host{false};
    std::filesystem::path folder;

  private:
    const char* folderName_;
};
