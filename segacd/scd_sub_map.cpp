// The sub 68000's map: PRG-RAM with its write protection, Word RAM (2M, or the 1M dot image and bank),
// backup RAM, the PCM chip and the gate array. And the Z80's map in CD mode.
#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bus.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"

namespace {

bool OneMegLayout() {
    return GateArrayMainRegisters[3] & kScdMode1M;
}

bool PrgRamProtected(uint32_t a) {
    return a < ScdPrgRamProtectedBytes();
}

bool IsWordRam(uint32_t a) {
    return a >= 0x80000 && a < 0xE0000;
}

uint8_t& BackupRamByte(uint32_t a) {
    return BatteryRam[(a >> 1) & 0x1FFF];
}

// The byte behind a Word RAM address in the 2M layout, or in the sub CPU's 1M bank (0xC0000-0xDFFFF).
uint8_t* DirectWordRam(uint32_t a) {
    if (!OneMegLayout()) return WordRam2M + (a & 0x3FFFF);
    if (a >= 0xC0000) return ScdSubBank() + (a & 0x1FFFF);
    return nullptr; // the dot image
}

// The first byte of a word access to PRG-RAM or to directly addressed Word RAM, null elsewhere. The word
// is the bytes at a and a+1, as the core's direct pages read it, except that an odd a on the last byte of
// its range takes the even word that holds it, so that nothing past the range is touched.
uint8_t* DirectWord(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x80000) return PrgRam + (a == 0x7FFFF ? a - 1 : a);
    uint8_t* byte = IsWordRam(a) ? DirectWordRam(a) : nullptr;
    if (!byte) return nullptr;
    const uint32_t top = OneMegLayout() ? kWordRam1MBankBytes - 1 : kWordRam2MBytes - 1;
    return (a & top) == top || a == 0xDFFFF ? byte - 1 : byte;
}

} // namespace

uint32_t ScdPrgRamProtectedBytes() {
    return GateArrayMainRegisters[2] * 0x100u;
}

uint8_t ScdSubReadByte(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x80000) return PrgRam[a];
    if (IsWordRam(a)) {
        if (const uint8_t* p = DirectWordRam(a)) return *p;
        return GateArrayDotReadByte(a & 0x3FFFF);
    }
    if (a >= 0xFF8000 && a < 0xFF8200) return GateArraySubRead(a & 0x1FF);
    if (a >= 0xFF0000) return PcmRead(a);
    if (a >= 0xFE0000) return (a & 1) ? BackupRamByte(a) : 0xFF;
    return 0xFF;
}

void ScdSubWriteByte(uint32_t address, uint8_t value) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x80000) {
        if (!PrgRamProtected(a)) PrgRam[a] = value;
    } else if (IsWordRam(a)) {
        if (uint8_t* p = DirectWordRam(a))
            *p = value;
        else
            GateArrayDotWriteByte(a & 0x3FFFF, value);
    } else if (a >= 0xFF8000 && a < 0xFF8200) {
        GateArraySubWrite(a & 0x1FF, value);
    } else if (a >= 0xFF0000) {
        PcmWrite(a, value);
    } else if (a >= 0xFE0000) {
        if (a & 1) BackupRamByte(a) = value;
    }
}

// Word accesses: PRG-RAM and Word RAM as DirectWord gives them; elsewhere an odd address is taken as the
// even word that holds it. Backup RAM and the PCM window above the gate array are two byte accesses.
uint16_t ScdSubReadWord(uint32_t address) {
    if (const uint8_t* p = DirectWord(address)) return ReadBe16(p);
    const uint32_t a = address & 0xFFFFFE;
    if (IsWordRam(a)) return GateArrayDotReadWord(a & 0x3FFFF);
    if (a == 0xFF8008) return ScdDiscHooks.CdcReadHostDataSub ? ScdDiscHooks.CdcReadHostDataSub() : 0;
    if (a < 0xFE0000) return 0xFFFF;
    return ReadBe16Via(ScdSubReadByte, a);
}

void ScdSubWriteWord(uint32_t address, uint16_t value) {
    if (uint8_t* p = DirectWord(address)) {
        const uint32_t a = address & 0xFFFFFF;
        if (a < 0x80000 && PrgRamProtected(a)) return;
        WriteBe16(p, value);
        return;
    }
    const uint32_t a = address & 0xFFFFFE;
    if (IsWordRam(a)) {
        GateArrayDotWriteWord(a & 0x3FFFF, value);
    } else if (a >= 0xFE0000) {
        WriteBe16Via(ScdSubWriteByte, a, value);
    }
}

uint32_t ScdSubReadLong(uint32_t address) {
    return ReadBe32Via(ScdSubReadWord, address);
}

void ScdSubWriteLong(uint32_t address, uint32_t value) {
    WriteBe32Via(ScdSubWriteWord, address, value);
}

const uint8_t* ScdSubAddressToPointer(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    if (a < 0x80000) return PrgRam + a;
    return OneMegLayout() ? ScdSubBank() + (a & 0x1FFFF) : WordRam2M + (a & 0x3FFFF);
}

uint32_t ScdSubPointerToAddress(const uint8_t* pointer) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t prg = reinterpret_cast<uintptr_t>(PrgRam);
    if (p - prg < kPrgRamBytes + M68kFetchGuardBytes) return static_cast<uint32_t>(p - prg);
    const uintptr_t banks = reinterpret_cast<uintptr_t>(WordRam1M);
    if (p - banks < 2 * kWordRam1MBankBytes + M68kFetchGuardBytes)
        return static_cast<uint32_t>(((p - banks) & 0x1FFFF) + 0xC0000);
    return static_cast<uint32_t>(((p - reinterpret_cast<uintptr_t>(WordRam2M)) & 0x3FFFF) + 0x80000);
}

// ---- the Z80 in CD mode
// ------------------------------------------------------------------------------------

// The Genesis Z80 map, its bank window onto the Sega CD's main bus.
uint8_t ScdZ80ReadByte(uint16_t address) {
    return GenBus::Z80Read8<ScdMainReadByte>(address);
}

void ScdZ80WriteByte(uint16_t address, uint8_t value) {
    GenBus::Z80Write8<ScdMainWriteByte>(address, value);
}

uint16_t ScdZ80ReadWord(uint16_t address) {
    return ReadLe16Via(ScdZ80ReadByte, address);
}

void ScdZ80WriteWord(uint16_t address, uint16_t value) {
    WriteLe16Via(ScdZ80WriteByte, address, value);
}
