// Helpers for instruction tests: one instruction on D0 and D1 with its expected outcome, and the twelve
// addressing modes as effective-address fields with the extension words that go with each.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/case_names.h"
#include "tests/cpu68k/test_cpu.h"

using TaloCaseNames::PrintTo;

// One instruction (opcode and extension words) run on D0 and D1 with the given condition codes.
struct RegisterCase {
    const char* name;
    std::vector<uint16_t> code;
    uint32_t d0, d1;
    uint8_t flagsIn;
    uint32_t d0Out;
    uint8_t flagsOut;
    int cycles;
};

inline void CheckRegisterCase(const RegisterCase& c, M68kCpu& instance = M68kMainCpu) {
    TestCpu t(instance);
    t.Place(TestCpu::kCodeStart, c.code);
    t.Ctx().D(0) = c.d0;
    t.Ctx().D(1) = c.d1;
    t.SetFlags(c.flagsIn);
    t.RunOne();
    EXPECT_EQ(t.Ctx().D(0), c.d0Out);
    EXPECT_EQ(t.Flags(), c.flagsOut);
    EXPECT_EQ(t.CyclesCharged(), c.cycles);
    EXPECT_EQ(t.Ctx().Pc, TestCpu::kCodeStart + 2 * c.code.size());
}

// Names the instances of a parameterised test after its cases.
struct CaseName {
    template <typename Info> std::string operator()(const Info& info) const { return info.param.name; }
};

// Every addressing mode with register 0. Run through PlaceInMode, memory operands lie at or near
// 0x3000: A0 = 0x3000 and the index register A1 = 0.

struct ModeForm {
    const char* Name;
    uint16_t Field;                  // mode and register bits 5-0
    std::vector<uint16_t> Extension; // the extension words of a word operand
};

// The modes in the order Dn, An, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L, d16(PC),
// d8(PC,Xn), #imm; the immediate takes two words for a long operand.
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
