// common/crc32.h: the standard CRC-32 (reflected polynomial 0xEDB88320, start value all ones, final
// complement), used to check archive members and to key the per-game tables by the whole ROM image.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace crc32_detail {
constexpr std::array<uint32_t, 256> BuildTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
} // namespace crc32_detail

inline constexpr std::array<uint32_t, 256> Crc32Table = crc32_detail::BuildTable();

// Continues a finished CRC-32 over more bytes and returns the finished value; start from 0. The
// complement before and after is done here, so a CRC can be carried over stretches of data.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length);
inline uint32_t Crc32(const uint8_t* data, size_t length) {
    return Crc32Update(0, data, length);
}
