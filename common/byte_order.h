// common/byte_order.h: explicit byte-order access to emulated memory.
#pragma once
#include <cstdint>

// 68000 memory is big-endian: a word's high byte sits at the lower address.
inline uint16_t ReadBe16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void WriteBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void WriteBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
// The Z80 sees little-endian words.
inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(ReadLe16(p)) | (static_cast<uint32_t>(ReadLe16(p + 2)) << 16);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Words and longs of a bus that answers byte by byte (or word by word), in the order the CPU makes the
// accesses: the 68000 takes the high byte at the address first, then the low byte at address + 1, and a
// long as the high word at the address, then the low word at address + 2.
template <class ReadByte> inline uint16_t ReadBe16Via(ReadByte readByte, uint32_t address) {
    const uint8_t high = readByte(address);
    return static_cast<uint16_t>((high << 8) | readByte(address + 1));
}
template <class WriteByte> inline void WriteBe16Via(WriteByte writeByte, uint32_t address, uint16_t value) {
    writeByte(address, static_cast<uint8_t>(value >> 8));
    writeByte(address + 1, static_cast<uint8_t>(value));
}
template <class ReadWord> inline uint32_t ReadBe32Via(ReadWord readWord, uint32_t address) {
    const uint32_t high = readWord(address);
    return (high << 16) | readWord(address + 2);
}
template <class WriteWord> inline void WriteBe32Via(WriteWord writeWord, uint32_t address, uint32_t value) {
    writeWord(address, static_cast<uint16_t>(value >> 16));
    writeWord(address + 2, static_cast<uint16_t>(value));
}
// The Z80 reads a word's high byte (at address + 1) first and writes its low byte (at the address)
// first; the address wraps within 64 KB.
template <class ReadByte> inline uint16_t ReadLe16Via(ReadByte readByte, uint16_t address) {
    const uint8_t high = readByte(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>((high << 8) | readByte(address));
}
template <class WriteByte> inline void WriteLe16Via(WriteByte writeByte, uint16_t address, uint16_t value) {
    writeByte(address, static_cast<uint8_t>(value));
    writeByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
