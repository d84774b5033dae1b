// genesis/gen_bus.h: the main 68000's Genesis bus, one map for every machine built on the Genesis: the
// Z80 area, the I/O area, the Z80's bus and reset lines, the VDP and work RAM, decided here, and the
// machine's own ranges (the cartridge, or the Sega CD's BIOS, RAMs and gate array) through a policy.
//
// A machine's policy is a struct of static members:
//   kFastEnd, ReadFast, WriteFast   the block at the bottom of the map decided before anything else
//   ReadLow, WriteLow               the rest of 0x000000-0x9FFFFF
//   kVersionWritable                whether a byte write to 0xA10000/1 replaces the version byte
//   ReadHigh, WriteHigh             0xA10020-0xBFFFFF apart from the Z80's bus and reset lines
//   ReadWord, WriteWord             whole-word registers answered ahead of the byte path: true when taken
// The Z80's map is shared the same way, its bank window reaching the machine's 68000 byte hooks.
// Everything is inline, so each machine's hooks compile to one function as if written out.
#pragma once
#include <cstdint>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"
#include "sound/ym2612.h"

namespace GenBus {

// The 68000's place in its line for a YM2612 access: whole cycles to the line's end.
inline void SetYmAccessPosition() {
    int32_t sum = M68kMainCpu.Context.CycleCounter + M68kMainCpu.Context.CyclesAfterSlice;
    if (sum < 0) sum += 487 * 65536;
    AccessCyclesToLineEnd = sum >> 16;
}

inline bool IsVdpAddress(uint32_t a) {
    return (a & 0xE700E0) == 0xC00000;
}

// A byte of a VDP port: the word's high byte at an even address, its low byte at an odd one; a byte
// written stands in both halves of the word.
inline uint8_t ReadVdpByte(uint32_t a) {
    const uint16_t w = VdpReadPort(a & 0x1E);
    return static_cast<uint8_t>((a & 1) ? w : w >> 8);
}
inline void WriteVdpByte(uint32_t a, uint8_t v) {
    VdpWritePort(a & 0x1E, static_cast<uint16_t>(v * 0x101));
}

// The Z80's own space below 0x6100 as both CPUs reach it: its RAM, the YM2612 (once the accessing CPU has
// set its place in the line) and the bank register; 0xFF and ignored above.
template <void (*SetPosition)()> inline uint8_t ReadZ80Space(uint32_t offset) {
    if (offset < 0x4000) return Z80Ram[offset & 0x1FFF];
    if (offset < 0x6000) {
        SetPosition();
        return Ym2612ReadStatus();
    }
    return 0xFF;
}

template <void (*SetPosition)()> inline void WriteZ80Space(uint32_t offset, uint8_t v) {
    if (offset < 0x4000) {
        Z80Ram[offset & 0x1FFF] = v;
    } else if (offset < 0x6000) {
        SetPosition();
        Ym2612WritePort(static_cast<int>(offset & 3), v);
    } else if (offset < 0x6100) {
        Z80BankAddress = ((Z80BankAddress >> 1) & 0xFF8000) | (static_cast<uint32_t>(v & 1) << 23);
    }
}

inline uint8_t ReadIo(uint32_t a) {
    const uint32_t index = a & 0x1E;
    if (index == 2) return IoReadPort1();
    if (index == 4) return IoReadPort2();
    return IoRegisters[index];
}

template <bool VersionWritable> inline void WriteIo(uint32_t a, uint8_t v) {
    const uint32_t index = a & 0x1E;
    if (index == 2)
        IoWritePort1(v);
    else if (index == 4)
        IoWritePort2(v);
    else if (VersionWritable || index != 0)
        IoRegisters[index] = v;
}

template <class Machine> inline uint8_t Read8(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < Machine::kFastEnd) return Machine::ReadFast(a);
    if (a >= 0xE00000) return WorkRam[a & 0xFFFF];
    if (a < 0xA00000) return Machine::ReadLow(a);
    if (a < 0xA10000) return ReadZ80Space<SetYmAccessPosition>(a & 0x7FFF);
    if (a < 0xA10020) return ReadIo(a);
    if (a < 0xC00000) {
        if (a == 0xA11100) return (Z80ResetLine & 1) ? static_cast<uint8_t>(Z80BusRequest ^ 0xFF) : 0xFF;
        if (a == 0xA11200) return static_cast<uint8_t>(Z80ResetLine ^ 0xFE);
        return Machine::ReadHigh(a);
    }
    return IsVdpAddress(a) ? ReadVdpByte(a) : 0xFF;
}

template <class Machine> inline void Write8(uint32_t address, uint8_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < Machine::kFastEnd) return Machine::WriteFast(a, value);
    if (a >= 0xE00000) {
        WorkRam[a & 0xFFFF] = value;
        return;
    }
    if (a < 0xA00000) return Machine::WriteLow(a, value);
    if (a < 0xA10000) return WriteZ80Space<SetYmAccessPosition>(a & 0x7FFF, value);
    if (a < 0xA10020) return WriteIo<Machine::kVersionWritable>(a, value);
    if (a < 0xC00000) {
        if (a == 0xA11100) {
            Z80BusRequest = value;
            GenUpdateZ80Bus();
        } else if (a == 0xA11200) {
            Z80ResetLine = value;
            GenUpdateZ80Bus();
        } else {
            Machine::WriteHigh(a, value);
        }
        return;
    }
    if (IsVdpAddress(a)) WriteVdpByte(a, value);
}

// Words: the VDP's ports take whole words, the machine's word registers answer next, and everything else
// is two byte accesses.
template <class Machine> inline uint16_t Read16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a >= 0xC00000 && a < 0xE00000) return IsVdpAddress(a) ? VdpReadPort(a & 0x1E) : 0xFFFF;
    uint16_t word;
    if (Machine::ReadWord(a, word)) return word;
    return ReadBe16Via(Read8<Machine>, a);
}

template <class Machine> inline void Write16(uint32_t address, uint16_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (Machine::WriteWord(a, value)) return;
    if (a >= 0xC00000 && a < 0xE00000) {
        if (IsVdpAddress(a)) VdpWritePort(a & 0x1E, value);
        return;
    }
    WriteBe16Via(Write8<Machine>, a, value);
}

// The Z80's map: its RAM, the YM2612, the bank register, the VDP, and the bank window onto the main
// 68000's bus through the machine's byte hooks. Only the YM2612 reads the Z80's place in the line; an
// access to it through the bank window takes the place from the 68000's side instead.
template <uint8_t (*BankRead)(uint32_t)> inline uint8_t Z80Read8(uint16_t address) {
    const uint32_t a = address;
    if (a < 0x7F00) return ReadZ80Space<GenZ80LinePosition>(a);
    if (a < 0x7F20) return ReadVdpByte(a);
    if (a < 0x8000) return 0xFF;
    return BankRead(Z80BankAddress + (a & 0x7FFF));
}

template <void (*BankWrite)(uint32_t, uint8_t)> inline void Z80Write8(uint16_t address, uint8_t value) {
    const uint32_t a = address;
    if (a < 0x6100)
        WriteZ80Space<GenZ80LinePosition>(a, value);
    else if (a >= 0x7F00 && a < 0x7F20)
        WriteVdpByte(a, value);
    else if (a >= 0x8000)
        BankWrite(Z80BankAddress + (a & 0x7FFF), value);
}

} // namespace GenBus
