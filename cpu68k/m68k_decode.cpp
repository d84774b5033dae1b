// Decoding: the opcode table, the step and quick tables, the index address and the conditions.
#include "cpu68k/m68k_internal.h"

M68kOpHandler M68kOpcodeTable[65536];
const uint32_t M68kStepTable[8] = {1, 1, 1, 1, 1, 1, 1, 2};
const uint8_t M68kQuickTable[8] = {8, 1, 2, 3, 4, 5, 6, 7};

namespace m68k {

void SetOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, M68kOpHandler handler) {
    // Walk every subset of the vary bits.
    uint32_t sub = 0;
    do {
        table[(base | sub) & 0xFFFF] = handler;
        sub = (sub - vary) & vary;
    } while (sub != 0);
}

} // namespace m68k

void M68kBuildOpcodeTable() {
    static bool built = false;
    if (built) return;
    built = true;
    for (uint32_t op = 0; op < 0x10000; ++op) M68kOpcodeTable[op] = M68kIllegalInstruction;
    m68k::SetOpcodes(M68kOpcodeTable, 0xA000, 0x0FFF, M68kLineA);
    m68k::SetOpcodes(M68kOpcodeTable, 0xF000, 0x0FFF, M68kLineF);
    m68k::InstallImmediateAndBit(M68kOpcodeTable);
    m68k::InstallMiscellaneous(M68kOpcodeTable);
    m68k::InstallProgramControl(M68kOpcodeTable);
    m68k::InstallMove(M68kOpcodeTable);
    m68k::InstallQuickSccDbcc(M68kOpcodeTable);
    m68k::InstallBranches(M68kOpcodeTable);
    m68k::InstallAddSub(M68kOpcodeTable);
    m68k::InstallCmpEor(M68kOpcodeTable);
    m68k::InstallOrAndExg(M68kOpcodeTable);
    m68k::InstallMulDiv(M68kOpcodeTable);
    m68k::InstallDecimal(M68kOpcodeTable);
    m68k::InstallShifts(M68kOpcodeTable);
    // The ILLEGAL instruction stays illegal whatever a family installed around it.
    M68kOpcodeTable[0x4AFC] = M68kIllegalInstruction;
}

uint32_t M68kIndexAddress(M68kCpu& cpu, uint32_t base) {
    const uint16_t w = m68k::Fetch16(cpu);
    uint32_t address = base + m68k::SignExtend8(w & 0xFF);
    const uint32_t index = cpu.Context.Regs[w >> 12];
    address += (w & 0x0800) ? index : m68k::SignExtend16(index & 0xFFFF);
    return address;
}

bool M68kTestCondition(const M68kCpu& cpu, unsigned condition) {
    const uint8_t f = cpu.Context.Flags;
    const bool c = f & M68kFlagC, v = f & M68kFlagV, z = f & M68kFlagZ, n = f & M68kFlagN;
    switch (condition & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}
