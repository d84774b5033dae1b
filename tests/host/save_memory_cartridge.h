// tests/host/save_memory_cartridge.h: a Genesis cartridge that writes its save memory, and what the
// ".srm" file must then hold.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// Writes the assembled test program as a 64 KB image at file; false when the programs are not built.
// Eight bytes from 0x11 on, every second address from 0x200001: the odd bytes of the save memory.
inline bool WriteSaveMemoryCartridge(const std::filesystem::path& file) {
    std::ifstream program(std::string(TALO_PROGRAM_DIR) + "/cart_sram.bin", std::ios::binary);
    const std::vector<uint8_t> code(std::istreambuf_iterator<char>(program), {});
    if (code.empty()) return false;
    std::vector<uint8_t> image(0x10000, 0xFF);
    std::copy(code.begin(), code.end(), image.begin());
    image[0x206] = 0;
    image[0x207] = 8;
    image[0x208] = 0x11;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return true;
}

// The save-memory file the game's bytes must be in.
inline void ExpectTheGamesSaveMemory(const std::filesystem::path& srm) {
    std::ifstream in(srm, std::ios::binary);
    const std::vector<uint8_t> saved(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(saved.size(), 16u) << srm;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(saved[static_cast<size_t>(1 + 2 * i)], static_cast<uint8_t>(0x11 + 0x35 * i)) << i;
}
