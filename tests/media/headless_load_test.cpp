// The headless runner loads a cartridge as the emulator does: the same program as a raw image, an
// interleaved image and a ZIP member plays the same sound; a refused file ends the runner with an error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "tests/archive/zip_test_support.h"
#include "tests/media/media_load_support.h"

namespace {

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class HeadlessLoadTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = testing::TempDir() + "talo_headless_load_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    int Run(const std::string& cartridge, const std::string& options) {
        const std::string command =
            std::string(TALO_HEADLESS) + " " + cartridge + " " + options + " 2>/dev/null";
        return std::system(command.c_str());
    }
    std::string folder_;
};

TEST_F(HeadlessLoadTest, RawInterleavedAndZippedPlayAlike) {
    Bytes image = ReadFile(std::string(TALO_PROGRAM_DIR) + "/tone.bin");
    ASSERT_FALSE(image.size() < 0x202) << "the assembled test program is missing";
    image.resize((image.size() + 16383) / 16384 * 16384, 0);
    WriteFile(folder_ + "/tone.bin", image);
    WriteFile(folder_ + "/tone.smd", Interleave(image));
    WriteFile(folder_ + "/tone.zip", BuildZip({{"tone.smd", Interleave(image)}}).bytes);
    Bytes sounds[3];
    const char* kinds[3] = {"bin", "smd", "zip"};
    for (int i = 0; i < 3; ++i) {
        const std::string wav = folder_ + "/" + kinds[i] + ".wav";
        ASSERT_EQ(Run(folder_ + "/tone." + kinds[i], "--frames 20 --wav " + wav), 0) << kinds[i];
        sounds[i] = ReadFile(wav);
    }
    ASSERT_GT(sounds[0].size(), 44u);
    EXPECT_EQ(sounds[1], sounds[0]);
    EXPECT_EQ(sounds[2], sounds[0]);
}

TEST_F(HeadlessLoadTest, RefusedCartridgeEndsWithAnError) {
    WriteFile(folder_ + "/empty.zip", BuildZip({{"readme.txt", Bytes(10, 'x')}}).bytes);
    EXPECT_NE(Run(folder_ + "/empty.zip", "--frames 1"), 0);
    EXPECT_NE(Run(folder_ + "/missing.bin", "--frames 1"), 0);
}

TEST_F(HeadlessLoadTest, SramProgramLeavesItsSaveFile) {
    const std::string program = std::string(TALO_PROGRAM_DIR) + "/cart_sram.bin";
    ASSERT_TRUE(std::filesystem::exists(program)) << "the assembled test program is missing";
    std::filesystem::copy_file(program, folder_ + "/saver.bin");
    ASSERT_EQ(Run(folder_ + "/saver.bin", "--frames 30 --srm-folder " + folder_), 0);
    EXPECT_GT(ReadFile(folder_ + "/saver.srm").size(), 1u);
}

} // namespace
