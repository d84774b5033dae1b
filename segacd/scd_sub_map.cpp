// The sub 68000's map: PRG-RAM with its write protection, Word RAM (2M, or the 1M dot image and bank),
// backup RAM, the PCM chip and the gate array. And the Z80's map in CD mode.
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"
#include "sound/ym2612.h"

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
    if (const uint8_t* p = DirectWord(address)) return static_cast<uint16_t>((p[0] << 8) | p[1]);
    const uint32_t a = address & 0xFFFFFE;
    if (IsWordRam(a)) return GateArrayDotReadWord(a & 0x3FFFF);
    if (a == 0xFF8008) return ScdDiscHooks.CdcReadHostDataSub ? ScdDiscHooks.CdcReadHostDataSub() : 0;
    if (a < 0xFE0000) return 0xFFFF;
    const uint8_t high = ScdSubReadByte(a);
    return static_cast<uint16_t>((high << 8) | ScdSubReadByte(a + 1));
}

void ScdSubWriteWord(uint32_t address, uint16_t value) {
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value);
    if (uint8_t* p = DirectWord(address)) {
        const uint32_t a = address & 0xFFFFFF;
        if (a < 0x80000 && PrgRamProtected(a)) return;
        p[0] = high;
        p[1] = low;
        return;
    }
    const uint32_t a = address & 0xFFFFFE;
    if (IsWordRam(a)) {
        GateArrayDotWriteWord(a & 0x3FFFF, value);
    } else if (a >= 0xFE0000) {
        ScdSubWriteByte(a, high);
        ScdSubWriteByte(a + 1, low);
    }
}

uint32_t ScdSubReadLong(uint32_t address) {
    const uint32_t high = ScdSubReadWord(address);
    return (high << 16) | ScdSubReadWord(address + 2);
}

void ScdSubWriteLong(uint32_t address, uint32_t value) {
    ScdSubWriteWord(address, static_cast<uint16_t>(value >> 16));
    ScdSubWriteWord(address + 2, static_cast<uint16_t>(value));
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

uint8_t ScdZ80ReadByte(uint16_t address) {
    const uint32_t a = address;
    if (a < 0x4000) return Z80Ram[a & 0x1FFF];
    if (a < 0x6000) {
        GenZ80LinePosition();
        return Ym2612ReadStatus();
    }
    if (a < 0x7F00) return 0xFF;
    if (a < 0x7F20) {
        GenZ80LinePosition();
        const uint16_t w = VdpReadPort(a & 0x1E);
        return static_cast<uint8_t>((a & 1) ? w : w >> 8);
    }
    if (a < 0x8000) return 0xFF;
    GenZ80LinePosition();
    return ScdMainReadByte(Z80BankAddress + (a & 0x7FFF));
}

void ScdZ80WriteByte(uint16_t address, uint8_t value) {
    const uint32_t a = address;
    if (a < 0x4000) {
        Z80Ram[a & 0x1FFF] = value;
    } else if (a < 0x6000) {
        GenZ80LinePosition();
        Ym2612WritePort(static_cast<int>(a & 3), value);
    } else if (a < 0x6100) {
        Z80BankAddress = ((Z80BankAddress >> 1) & 0xFF8000) | (static_cast<uint32_t>(value & 1) << 23);
    } else if (a >= 0x7F00 && a < 0x7F20) {
        GenZ80LinePosition();
        VdpWritePort(a & 0x1E, static_cast<uint16_t>(value * 0x101));
    } else if (a >= 0x8000) {
        GenZ80LinePosition();
        ScdMainWriteByte(Z80BankAddress + (a & 0x7FFF), value);
    }
}

uint16_t ScdZ80ReadWord(uint16_t address) {
    const uint8_t high = ScdZ80ReadByte(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>((high << 8) | ScdZ80ReadByte(address));
}

void ScdZ80WriteWord(uint16_t address, uint16_t value) {
    ScdZ80WriteByte(address, static_cast<uint8_t>(value));
    ScdZ80WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
