/*
 * Folds bytes into a running CRC, one table lookup per byte.
 */
#include "common/crc32.h"

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length) {
    uint32_t c = ~crc;
    for (size_t i = 0; i < length; ++i)
        c = Crc32Table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
