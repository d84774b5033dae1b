// tests/cpu68k/m68k_case.h: 68000 instructions as rows of a table, and operands of every addressing mode
// for sweeps over the modes.
//
// A case is one instruction with the machine before it (code, registers, memory, condition codes, SR)
// and what must hold after it (registers, memory, condition codes, cycles, program counter, data
// accesses). It comes in three forms, all run by RunCase on a fresh TestCpu:
//  - InstructionCase, written with designated fields: only what it names is checked;
//  - ExactCase, a positional row: every register it does not name must keep its value, and the
//    instruction must consume exactly its words;
//  - RegisterCase, a short row for an instruction on D0 and D1: D0, the condition codes, the cycles and
//    the words consumed are checked.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "cpu68k/m68k_internal.h"
#include "tests/case_names.h"
#include "tests/cpu68k/test_cpu.h"

namespace m68k_case {

using TaloCaseNames::PrintTo;

constexpr uint8_t kC = M68kFlagC, kX = M68kFlagX, kV = M68kFlagV, kZ = M68kFlagZ, kN = M68kFlagN;
constexpr uint8_t kAll = kC | kX | kV | kZ | kN;

// Register numbers: the sixteen-register array, then OtherStackPointer.
enum Reg : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7, Other };

struct RegValue {
    int reg;
    uint32_t value;
};
struct MemValue {
    uint32_t address;
    int size;
    uint32_t value;
};

// Every exception vector points into its own spot: the vector address plus this.
constexpr uint32_t kVectorBase = 0x00F00000;
constexpr uint32_t Handler(uint32_t vector) {
    return kVectorBase + vector;
}

struct InstructionCase {
    const char* name;
    std::vector<uint16_t> code; // at TestCpu::kCodeStart
    std::vector<RegValue> regs = {};
    std::vector<MemValue> mem = {};
    uint8_t flags = 0;
    uint16_t sr = 0x2700; // system byte; stored before the registers, so A7 is the active pointer
    // After:
    std::vector<RegValue> regsOut = {};
    std::vector<MemValue> memOut = {};
    int flagsOut = -1; // -1: as before
    int cycles = 0;
    uint32_t pcOut = 0;               // 0: not checked
    std::vector<HookCall> calls = {}; // empty: not checked
    bool noCalls = false;             // the instruction calls no data hook at all
    int srOut = -1;                   // -1: not checked
    bool othersKept = false;          // every register of the array not in regsOut keeps its value
};

// name, code, regs, flags, memory, regs out, flags out, memory out, cycles, calls.
struct ExactCase {
    const char* name;
    std::vector<uint16_t> code;
    std::vector<RegValue> regs;
    uint8_t flags;
    std::vector<MemValue> memory;
    std::vector<RegValue> regsOut;
    uint8_t flagsOut;
    std::vector<MemValue> memoryOut;
    int cycles;
    std::vector<HookCall> calls = {}; // checked when not empty
};

// name, code, D0, D1, flags in, D0 out, flags out, cycles.
struct RegisterCase {
    const char* name;
    std::vector<uint16_t> code;
    uint32_t d0, d1;
    uint8_t flagsIn;
    uint32_t d0Out;
    uint8_t flagsOut;
    int cycles;
};

inline uint32_t EndOfCode(const std::vector<uint16_t>& code) {
    return TestCpu::kCodeStart + 2 * static_cast<uint32_t>(code.size());
}

inline InstructionCase Full(const InstructionCase& c) {
    return c;
}
inline InstructionCase Full(const ExactCase& c) {
    return {.name = c.name,
            .code = c.code,
            .regs = c.regs,
            .mem = c.memory,
            .flags = c.flags,
            .regsOut = c.regsOut,
            .memOut = c.memoryOut,
            .flagsOut = c.flagsOut,
            .cycles = c.cycles,
            .pcOut = EndOfCode(c.code),
            .calls = c.calls,
            .othersKept = true};
}
inline InstructionCase Full(const RegisterCase& c) {
    return {.name = c.name,
            .code = c.code,
            .regs = {{D0, c.d0}, {D1, c.d1}},
            .flags = c.flagsIn,
            .regsOut = {{D0, c.d0Out}},
            .flagsOut = c.flagsOut,
            .cycles = c.cycles,
            .pcOut = EndOfCode(c.code)};
}

inline std::string RegName(int reg) {
    return reg == Other ? "other stack pointer" : std::string(reg < 8 ? "D" : "A") + std::to_string(reg & 7);
}
inline uint32_t& RegRef(TestCpu& t, int reg) {
    return reg == Other ? t.Ctx().OtherStackPointer : t.Ctx().Regs[reg];
}
inline void Poke(TestCpu& t, const MemValue& m) {
    if (m.size == 1)
        t.PokeByte(m.address, static_cast<uint8_t>(m.value));
    else if (m.size == 2)
        t.PokeWord(m.address, static_cast<uint16_t>(m.value));
    else
        t.PokeLong(m.address, m.value);
}
inline uint32_t Peek(TestCpu& t, const MemValue& m) {
    return m.size == 1 ? t.PeekByte(m.address) : m.size == 2 ? t.PeekWord(m.address) : t.PeekLong(m.address);
}
inline void SetVectors(TestCpu& t) {
    for (uint32_t v = 0x08; v < 0x100; v += 4)
        t.PokeLong(v, Handler(v));
}

// Sets up a fixture as the case says.
inline void Prepare(TestCpu& t, const InstructionCase& c) {
    SetVectors(t);
    t.Place(TestCpu::kCodeStart, c.code);
    for (const MemValue& m : c.mem)
        Poke(t, m);
    t.SetSr(c.sr & 0xFF00);
    for (const RegValue& r : c.regs)
        RegRef(t, r.reg) = r.value;
    t.SetFlags(c.flags);
}

// Checks the fixture after the instruction; `before` holds the register array as it was prepared.
inline void Check(TestCpu& t, const InstructionCase& c, const uint32_t (&before)[16]) {
    uint32_t expected[16];
    std::copy(std::begin(before), std::end(before), expected);
    for (const RegValue& r : c.regsOut) {
        EXPECT_EQ(RegRef(t, r.reg), r.value) << RegName(r.reg);
        if (r.reg < 16) expected[r.reg] = r.value;
    }
    if (c.othersKept) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(t.Ctx().Regs[i], expected[i]) << RegName(i);
        }
    }
    for (const MemValue& m : c.memOut) {
        EXPECT_EQ(Peek(t, m), m.value) << "memory at 0x" << std::hex << m.address;
    }
    EXPECT_EQ(int(t.Flags()), c.flagsOut < 0 ? int(c.flags) : c.flagsOut);
    EXPECT_EQ(t.CyclesCharged(), c.cycles);
    if (c.pcOut) {
        EXPECT_EQ(t.Ctx().Pc, c.pcOut);
    }
    if (!c.calls.empty()) {
        EXPECT_EQ(t.Calls(), c.calls);
    }
    if (c.noCalls) {
        EXPECT_TRUE(t.Calls().empty());
    }
    if (c.srOut >= 0) {
        EXPECT_EQ(t.Sr(), c.srOut);
    }
}

// Runs the case's one instruction on the given instance and checks the outcome.
template <typename AnyCase> void RunCase(const AnyCase& form, M68kCpu& instance = M68kMainCpu) {
    const InstructionCase c = Full(form);
    TestCpu t(instance);
    Prepare(t, c);
    uint32_t before[16];
    std::copy(std::begin(t.Ctx().Regs), std::end(t.Ctx().Regs), before);
    t.RunOne();
    Check(t, c, before);
}

// A parameterised suite over a table of cases of any form, each named by its row.
#define M68K_CASE_SUITE(Suite, table)                                                                        \
    class Suite : public testing::TestWithParam<std::remove_cvref_t<decltype((table)[0])>> {};               \
    TEST_P(Suite, RegistersFlagsMemoryAndCycles) {                                                           \
        m68k_case::RunCase(GetParam());                                                                      \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(table), TaloCaseNames::CaseName())

// ---- operands of every mode --------------------------------------------------------------------------

// The numbering of the core's modes (Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L,
// d16(PC), d8(PC,Xn), #imm).
using m68k::ModeAbsL;
using m68k::ModeAbsW;
using m68k::ModeAn;
using m68k::ModeDisp;
using m68k::ModeDn;
using m68k::ModeImm;
using m68k::ModeInd;
using m68k::ModeIndex;
using m68k::ModePcDisp;
using m68k::ModePcIndex;
using m68k::ModePostInc;
using m68k::ModePreDec;

struct Operand {
    uint16_t field;              // mode in bits 5-3, register in bits 2-0
    std::vector<uint16_t> ext;   // its extension words
    std::vector<RegValue> regs;  // registers it needs
    std::vector<RegValue> after; // its address register after the access
    uint32_t address;            // of a memory operand
};

// An operand of the given size in the given mode: register modes name register reg (its value is the
// caller's); memory modes reach `address` through address register reg and, for the indexed modes,
// data register index; extAddress is where its extension words will stand; #imm carries `immediate`.
inline Operand MakeOperand(int mode, int size, int reg, uint32_t address, uint32_t extAddress, int index,
                           uint32_t immediate = 0) {
    Operand o{static_cast<uint16_t>(m68k::EaField(mode) | (mode < 7 ? reg : 0)), {}, {}, {}, address};
    const int an = A0 + reg;
    const uint32_t step = size == 1 && reg == 7 ? 2 : size;
    switch (mode) {
    case ModeDn:
    case ModeAn: break;
    case ModeInd: o.regs = {{an, address}}; break;
    case ModePostInc:
        o.regs = {{an, address}};
        o.after = {{an, address + step}};
        break;
    case ModePreDec:
        o.regs = {{an, address + step}};
        o.after = {{an, address}};
        break;
    case ModeDisp:
        o.regs = {{an, address + 0x100}};
        o.ext = {0xFF00};
        break;
    case ModeIndex:
        // Word index: the low word 0x0100 counts, sign-extended; displacement -16.
        o.regs = {{an, address - 0x100 + 16}, {D0 + index, 0xFFFF0100}};
        o.ext = {static_cast<uint16_t>((index << 12) | 0xF0)};
        break;
    case ModeAbsW: o.ext = {static_cast<uint16_t>(address)}; break;
    case ModeAbsL: o.ext = {static_cast<uint16_t>(address >> 16), static_cast<uint16_t>(address)}; break;
    case ModePcDisp: o.ext = {static_cast<uint16_t>(address - extAddress)}; break;
    case ModePcIndex:
        // Long index, displacement -16, from the extension word's own address.
        o.regs = {{D0 + index, address - extAddress + 16}};
        o.ext = {static_cast<uint16_t>((index << 12) | 0x08F0)};
        break;
    default: // #imm: a byte is the low byte of its word, whose high byte must not matter
        if (size == 4)
            o.ext = {static_cast<uint16_t>(immediate >> 16), static_cast<uint16_t>(immediate)};
        else if (size == 2)
            o.ext = {static_cast<uint16_t>(immediate)};
        else
            o.ext = {static_cast<uint16_t>(0xA500 | (immediate & 0xFF))};
        break;
    }
    return o;
}

// The same twelve modes with register 0 at fixed places, for sweeps that read their operand from memory
// they prepare themselves: run through PlaceInMode, memory operands lie at or near 0x3000 (A0 = 0x3000,
// the index register A1 = 0).
struct ModeForm {
    const char* Name;
    uint16_t Field;                  // mode and register bits 5-0
    std::vector<uint16_t> Extension; // the extension words of a word operand
};

// In the order above; the immediate takes two words for a long operand.
inline std::vector<ModeForm> ModeForms(int size) {
    const std::vector<uint16_t> immediate =
        size == 4 ? std::vector<uint16_t>{0x0001, 0x0002} : std::vector<uint16_t>{0x0003};
    return {
        {"Dn", 000, {}},
        {"An", 010, {}},
        {"(An)", 020, {}},
        {"(An)+", 030, {}},
        {"-(An)", 040, {}},
        {"d16(An)", 050, {0x0010}},
        {"d8(An,Xn)", 060, {0x9004}},
        {"abs.W", 070, {0x3000}},
        {"abs.L", 071, {0x0000, 0x3000}},
        {"d16(PC)", 072, {0x1FFE}},
        {"d8(PC,Xn)", 073, {0x9010}},
        {"#imm", 074, immediate},
    };
}

// Places opcode | the mode's field and its extension words at the fixture's code start.
inline void PlaceInMode(TestCpu& t, uint16_t opcode, const ModeForm& form) {
    std::vector<uint16_t> words{static_cast<uint16_t>(opcode | form.Field)};
    words.insert(words.end(), form.Extension.begin(), form.Extension.end());
    t.Place(TestCpu::kCodeStart, words);
    t.Ctx().A(0) = 0x3000;
    t.Ctx().A(1) = 0;
}

inline void Append(std::vector<uint16_t>& code, const std::vector<uint16_t>& words) {
    code.insert(code.end(), words.begin(), words.end());
}
inline void Append(std::vector<RegValue>& regs, const std::vector<RegValue>& more) {
    regs.insert(regs.end(), more.begin(), more.end());
}

inline const char* ModeName(int mode) {
    static const char* const names[] = {"dn",    "an",   "ind",  "postinc", "predec",  "disp",
                                        "index", "absw", "absl", "pcdisp",  "pcindex", "imm"};
    return names[mode];
}

inline uint32_t SizeMask(int size) {
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
inline uint8_t NZ(int size, uint32_t value) {
    value &= SizeMask(size);
    return static_cast<uint8_t>((value == 0 ? kZ : 0) | ((value >> (8 * size - 1)) & 1 ? kN : 0));
}

// Bits 0-4 of n choose C, V, Z, N and X: every combination of the condition codes as n runs 0-31.
inline uint8_t FlagCombination(unsigned bits) {
    return static_cast<uint8_t>((bits & 1 ? kC : 0) | (bits & 2 ? kV : 0) | (bits & 4 ? kZ : 0) |
                                (bits & 8 ? kN : 0) | (bits & 16 ? kX : 0));
}

// How many opcodes of [first, last] do not reach the illegal-instruction entry.
inline int DefinedOpcodes(uint32_t first, uint32_t last) {
    M68kBuildOpcodeTable();
    int n = 0;
    for (uint32_t op = first; op <= last; ++op)
        n += M68kOpcodeTable[op] != &M68kIllegalInstruction;
    return n;
}
// Whether an opcode reaches the illegal-instruction entry.
inline bool IsIllegal(uint32_t opcode) {
    return DefinedOpcodes(opcode, opcode) == 0;
}

} // namespace m68k_case
