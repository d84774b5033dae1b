// Decoding: the opcode table, the step and quick tables, the index address and the conditions.
#include <array>

#include "cpu68k/m68k_internal.h"

// Maps each 16-bit opcode to its handler, first by opcode value and then in a copy indexed by the
// word as the host loads it. Both tables hold null pointers until M68kBuildOpcodeTable has run, so
// it must come first. The last two functions reuse the handlers' own templates on stored state.
M68kOpHandler M68kOpcodeTable[65536];
M68kOpHandler M68kDispatchTable[65536];
// Indexed by address register: A7 steps by 2 for bytes, keeping the stack pointer even.
const uint32_t M68kStepTable[8] = {1, 1, 1, 1, 1, 1, 1, 2};
const uint8_t M68kQuickTable[8] = {8, 1, 2, 3, 4, 5, 6, 7};

namespace m68k {

void SetOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, M68kOpHandler handler) {
    // Walk every subset of the vary bits.
    uint32_t sub = 0;
    do {
        table[(base | sub) & 0xFFFF] = handler;
        // Subtracting vary carries through the gaps between its bits: vary 5 gives 0, 1, 4, 5,
        // then 0 and stops. A zero vary sets one entry.
        sub = (sub - vary) & vary;
    } while (sub != 0);
}

} // namespace m68k

void M68kBuildOpcodeTable() {
    static bool built = false;
    if (built) return;
    built = true;
    // Filled first, since installers overwrite only the opcodes they define.
    for (uint32_t op = 0; op < 0x10000; ++op)
        M68kOpcodeTable[op] = M68kIllegalInstruction;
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
    // Must follow every install. On a little-endian host, opcode 0x4AFC lands at index 0xFC4A,
    // sparing dispatch a byte swap.
    for (uint32_t op = 0; op < 0x10000; ++op)
        M68kDispatchTable[m68k::HostWordOfOpcode(op)] = M68kOpcodeTable[op];
}

uint32_t M68kIndexAddress(M68kCpu& cpu, uint32_t base) {
    m68k::Exec c(cpu);
    const uint32_t address = m68k::IndexAddress(c, base);
    // Saves the fetch pointer, now past the extension word, and puts X back into Flags.
    c.Store();
    return address;
}

bool M68kTestCondition(const M68kCpu& cpu, unsigned condition) {
    static constexpr auto kTests = []<unsigned... Cs>(std::integer_sequence<unsigned, Cs...>) {
        return std::array<bool (*)(uint8_t), 16>{m68k::ConditionHolds<Cs>...};
    }
    (std::make_integer_sequence<unsigned, 16>{});
    return kTests[condition & 15](cpu.Context.Flags);
}
