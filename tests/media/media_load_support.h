// tests/media/media_load_support.h: a powered-up Genesis with its cartridge window, a folder of its own
// for the test's files, and fakes of the host's dialogs and status line that record what they showed.
#pragma once
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ShownBox {
    std::string caption, text;
};

class MediaLoadTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's own folder.
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::string Write(const std::string& name, const Bytes& bytes) const;
    static Bytes Read(const std::string& path);
    static bool Exists(const std::string& path);
    // Loads path through RomLoadGenesis.
    void LoadGenesis(const std::string& path);

    std::string folder_;

  public:
    static std::vector<ShownBox> boxes;
    static std::vector<std::string> messages;
    // Answers of the fake choosers: the path chosen (empty: cancel) and the ChooseOne index.
    static std::string chosenPath;
    static int chosenOption;
};

// A raw Genesis image of size bytes: a pattern, with the header fields given.
Bytes MakeGenesisImage(size_t size, uint32_t seed, const char* name = "TEST GAME",
                       const char* region = "JUE");
// The same image in the interleaved layout (512-byte header, then 16 KB blocks of odd, then even bytes).
Bytes Interleave(const Bytes& raw);
