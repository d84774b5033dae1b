// Every one of the 65536 opcode words against a description of the MC68000's instruction set written
// here from the programmer's reference (each instruction with the sizes and addressing modes it
// allows), not from the decoding table: a defined opcode reaches a handler of its own, every other
// word the illegal-instruction, line-A or line-F entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "cpu68k/m68k.h"

namespace {

// ---- effective-address categories of a 6-bit mode/register field --------------------------------
struct Ea {
    unsigned mode, reg;
    // Only the low six bits count, so callers can pass a whole opcode word: 0x303A gives mode 7,
    // register 2, which is d16(PC).
    explicit Ea(unsigned field) : mode((field >> 3) & 7), reg(field & 7) {}
    // Mode 7 uses the register bits to select abs.W, abs.L, d16(PC), d8(PC,Xn) and immediate; 5 to
    // 7 are unused. That leaves 61 of the 64 fields.
    bool Valid() const { return mode < 7 || reg <= 4; }
    bool Data() const { return Valid() && mode != 1; }
    bool Memory() const { return Valid() && mode >= 2; }
    // An counts as alterable here, so instructions that can't write an address register need
    // DataAlterable, which leaves 50 fields, or MemoryAlterable, which leaves 42.
    bool Alterable() const { return Valid() && !(mode == 7 && reg >= 2); }
    bool DataAlterable() const { return Data() && Alterable(); }
    bool MemoryAlterable() const { return Memory() && Alterable(); }
    // Control modes name an address without moving a register, which rules out (An)+ and -(An) as
    // well as registers and immediates.
    bool Control() const { return mode == 2 || mode == 5 || mode == 6 || (mode == 7 && reg <= 3); }
    bool ControlAlterable() const { return Control() && Alterable(); }
    bool PcRelative() const { return mode == 7 && (reg == 2 || reg == 3); }
    bool Immediate() const { return mode == 7 && reg == 4; }
};

// The name is also the identity the sweep compares: two opcodes with different names must not
// share a handler.
struct Decoded {
    const char* name; // nullptr: not an MC68000 instruction
    bool extra;       // one of the bit-instruction forms the MC68000 rejects and this core accepts
};
constexpr Decoded kIllegal{nullptr, false};
Decoded Is(const char* name, bool legal) {
    return legal ? Decoded{name, false} : kIllegal;
}

// Bit 8 splits the line first: with it set, the size bits select a bit operation, not an operand
// size. Otherwise bits 11-9 pick the immediate instruction, and value 4 is again the bit
// operations.
Decoded Line0(unsigned op) {
    const Ea ea(op);
    const unsigned size = (op >> 6) & 3;
    if (op & 0x100) {
        // MOVEP takes the An slot, which is free because bit instructions don't work on address
        // registers. It has to be tested before them.
        if (ea.mode == 1) return {"MOVEP", false};
        static const char* const dynamic[4] = {"BTST", "BCHG", "BCLR", "BSET"};
        // BTST only reads, so it takes every data mode, PC-relative and immediate included. The
        // other three write back and need an alterable operand.
        if (size == 0) return Is(dynamic[0], ea.Data());
        if (ea.DataAlterable()) return {dynamic[size], false};
        // Two PC-relative modes, eight data registers and three operations make 48 of the extra
        // forms.
        return ea.PcRelative() ? Decoded{dynamic[size], true} : kIllegal;
    }
    const unsigned kind = (op >> 9) & 7;
    if (kind == 4) {
        static const char* const immediateBit[4] = {"BTST #", "BCHG #", "BCLR #", "BSET #"};
        if (size == 0) {
            // This one word and the six PC-relative forms below (two modes, three operations)
            // bring the extras to 48 + 1 + 6 = 55.
            if (ea.Immediate()) return {immediateBit[0], true};
            return Is(immediateBit[0], ea.Data());
        }
        if (ea.DataAlterable()) return {immediateBit[size], false};
        return ea.PcRelative() ? Decoded{immediateBit[size], true} : kIllegal;
    }
    if (kind == 7 || size == 3) return kIllegal; // MOVES, CMP2/CHK2, CAS
    static const char* const names[8] = {"ORI", "ANDI", "SUBI", "ADDI", nullptr, "EORI", "CMPI", nullptr};
    static const char* const toCcr[8] = {"ORI to CCR", "ANDI to CCR", nullptr,
                                         nullptr,      nullptr,       "EORI to CCR"};
    static const char* const toSr[8] = {"ORI to SR", "ANDI to SR", nullptr, nullptr, nullptr, "EORI to SR"};
    // An immediate field in the destination place stands for the status register: byte size is
    // CCR, word size is SR, and long has no meaning. 0x027C has kind 1 and size 1, so it is ANDI
    // to SR.
    if (ea.Immediate() && (kind == 0 || kind == 1 || kind == 5)) {
        if (size == 0) return {toCcr[kind], false};
        if (size == 1) return {toSr[kind], false};
        return kIllegal;
    }
    return Is(names[kind], ea.DataAlterable());
}

Decoded LineMove(unsigned op) {
    const Ea source(op);
    // Rebuilds the usual mode/register layout from the swapped destination field. For 0x2F08 the
    // shift gives mode bits 0x20 and the top register bits give 7, so the field is 0x27, or -(A7).
    const Ea destination(((op >> 3) & 0x38) | ((op >> 9) & 7));
    const bool byte = (op >> 12) == 1;
    if (!source.Valid() || (byte && source.mode == 1)) return kIllegal;
    // MOVEA has its own name, so the sweep also demands a handler separate from MOVE.
    if (destination.mode == 1) return Is("MOVEA", !byte);
    return Is("MOVE", destination.DataAlterable());
}

// LEA and CHK own the half with bit 8 set. In the other half bits 11-9 choose the group, and size
// 3, which is no operand size, is reused for a different instruction.
Decoded Line4(unsigned op) {
    const Ea ea(op);
    const unsigned size = (op >> 6) & 3;
    if (op & 0x100) {
        if (size == 3) return Is("LEA", ea.Control());
        if (size == 2) return Is("CHK", ea.Data());
        return kIllegal; // CHK.L
    }
    switch ((op >> 9) & 7) {
    case 0: return Is(size == 3 ? "MOVE from SR" : "NEGX", ea.DataAlterable());
    case 1: return Is("CLR", size != 3 && ea.DataAlterable()); // MOVE from CCR is not an MC68000 one
    case 2: return Is(size == 3 ? "MOVE to CCR" : "NEG", size == 3 ? ea.Data() : ea.DataAlterable());
    case 3: return Is(size == 3 ? "MOVE to SR" : "NOT", size == 3 ? ea.Data() : ea.DataAlterable());
    case 4:
        if (size == 0) return Is("NBCD", ea.DataAlterable());
        // A data register is not a control operand, so PEA leaves mode 0 free for SWAP. EXT takes
        // the mode 0 slot of MOVEM in the same way.
        if (size == 1) return ea.mode == 0 ? Decoded{"SWAP", false} : Is("PEA", ea.Control());
        if (ea.mode == 0) return {"EXT", false};
        // Storing allows -(An) and no PC-relative target. Loading, in case 6, is the mirror image:
        // (An)+ and PC-relative sources are allowed.
        return Is("MOVEM to memory", ea.ControlAlterable() || ea.mode == 4);
    case 5:
        // 0x4AFC has size 3 and an immediate field, so the TAS rule below would turn it away as
        // well.
        if (op == 0x4AFC) return kIllegal; // ILLEGAL
        return Is(size == 3 ? "TAS" : "TST", ea.DataAlterable());
    case 6:
        if (size < 2) return kIllegal; // 32-bit multiply and divide
        return Is("MOVEM to registers", ea.Control() || ea.mode == 3);
    default: break;
    }
    // Only group 7 gets here, the words 0x4E00 to 0x4EFF. Size 1 is then split by bits 5-3.
    if (size == 2) return Is("JSR", ea.Control());
    if (size == 3) return Is("JMP", ea.Control());
    if (size == 0) return kIllegal;
    switch ((op >> 3) & 7) {
    case 0:
    case 1: return {"TRAP", false};
    case 2: return {"LINK", false};
    case 3: return {"UNLK", false};
    case 4:
    // Both directions of MOVE USP carry one name, so they may share a handler or have one each.
    case 5: return {"MOVE USP", false};
    case 6: {
        static const char* const system[8] = {"RESET", "NOP", "STOP", "RTE", nullptr, "RTS", "TRAPV", "RTR"};
        // The null entry gives a result without a name, which reads the same as kIllegal.
        return {system[op & 7], false}; // 0x4E74 RTD is not an MC68000 instruction
    }
    default: return kIllegal; // MOVEC and the rest of 0x4E78-0x4E7F
    }
}

Decoded Line5(unsigned op) {
    const Ea ea(op);
    const unsigned size = (op >> 6) & 3;
    if (size == 3) {
        // Scc can't write an address register, so its An slot belongs to DBcc.
        if (ea.mode == 1) return {"DBcc", false};
        return Is("Scc", ea.DataAlterable()); // not TRAPcc
    }
    const char* name = (op & 0x100) ? "SUBQ" : "ADDQ";
    // ADDQ and SUBQ accept An, but not for bytes.
    return Is(name, ea.Alterable() && !(size == 0 && ea.mode == 1));
}

// Every displacement byte is valid, so the whole line is defined. Conditions 0 and 1, true and
// false elsewhere, are taken by BRA and BSR.
Decoded Line6(unsigned op) {
    const unsigned condition = (op >> 8) & 15;
    return {condition == 0 ? "BRA" : condition == 1 ? "BSR" : "Bcc", false};
}

// Lines 8 (OR, DIVx, SBCD), 9 and D (SUB and ADD families), B (CMP, EOR, CMPM), C (AND, MULx, ABCD, EXG).
Decoded LineArithmetic(unsigned op) {
    const Ea ea(op);
    // In general opmodes 0 to 2 work into Dn and 4 to 6 into the operand, in byte, word and long
    // order. 3 and 7 are multiply, divide or the address register forms.
    const unsigned line = op >> 12, opmode = (op >> 6) & 7;
    switch (line) {
    case 0x8:
    case 0xC: {
        const bool isAnd = line == 0xC;
        const char* logic = isAnd ? "AND" : "OR";
        if (opmode < 3) return Is(logic, ea.Data());
        if (opmode == 3) return Is(isAnd ? "MULU" : "DIVU", ea.Data());
        if (opmode == 7) return Is(isAnd ? "MULS" : "DIVS", ea.Data());
        // With opmodes 4 to 6 a register operand would only duplicate the other direction, so
        // modes 0 and 1 hold other instructions. These checks must come before the general memory
        // rule.
        if (opmode == 4 && ea.mode < 2) return {isAnd ? "ABCD" : "SBCD", false};
        if (isAnd && opmode == 5 && ea.mode < 2) return {"EXG", false};
        // Opmode 5 exchanges two registers of the same kind; opmode 6 with mode 1 exchanges a data
        // register with an address register.
        if (isAnd && opmode == 6 && ea.mode == 1) return {"EXG", false};
        if (ea.mode < 2) return kIllegal; // PACK, UNPK, EXG with no such pairing
        return Is(logic, ea.MemoryAlterable());
    }
    case 0x9:
    case 0xD: {
        const bool isAdd = line == 0xD;
        if (opmode == 3 || opmode == 7) return Is(isAdd ? "ADDA" : "SUBA", ea.Valid());
        if (opmode < 3) return Is(isAdd ? "ADD" : "SUB", ea.Valid() && !(opmode == 0 && ea.mode == 1));
        if (ea.mode < 2) return {isAdd ? "ADDX" : "SUBX", false};
        return Is(isAdd ? "ADD" : "SUB", ea.MemoryAlterable());
    }
    default: { // 0xB
        if (opmode == 3 || opmode == 7) return Is("CMPA", ea.Valid());
        if (opmode < 3) return Is("CMP", ea.Valid() && !(opmode == 0 && ea.mode == 1));
        if (ea.mode == 1) return {"CMPM", false};
        // Unlike AND and OR, EOR may write a data register, so mode 0 is legal here and only mode
        // 1 goes to CMPM.
        return Is("EOR", ea.DataAlterable());
    }
    }
}

Decoded LineE(unsigned op) {
    static const char* const memory[4] = {"ASx memory", "LSx memory", "ROXx memory", "ROx memory"};
    static const char* const reg[4] = {"ASx", "LSx", "ROXx", "ROx"};
    // The register forms keep the kind of shift in bits 4-3, the memory forms in bits 10-9.
    // Direction is not part of the name, so left and right may share a handler.
    if (((op >> 6) & 3) != 3) return {reg[(op >> 3) & 3], false};
    if (op & 0x0800) return kIllegal; // bit-field instructions
    return Is(memory[(op >> 9) & 3], Ea(op).MemoryAlterable());
}

Decoded Describe(unsigned op) {
    switch (op >> 12) {
    case 0x0: return Line0(op);
    case 0x1:
    case 0x2:
    case 0x3: return LineMove(op);
    case 0x4: return Line4(op);
    case 0x5: return Line5(op);
    case 0x6: return Line6(op);
    case 0x7: return Is("MOVEQ", !(op & 0x100));
    case 0xE: return LineE(op);
    // Lines A and F have no name either. The sweep sorts them out by the top nibble before it
    // looks at the name, because they have entries of their own.
    case 0xA:
    case 0xF: return kIllegal;
    default: return LineArithmetic(op);
    }
}

// Checks the description itself before it is used to judge the table. The second total leaves out
// the 8192 words of lines A and F; with 55 extras and 11474 undefined words it fixes the defined
// count at 45815.
TEST(OpcodeSweep, TheDescriptionCountsTheDocumentedTotals) {
    int defined = 0, extra = 0;
    for (unsigned op = 0; op < 0x10000; ++op) {
        const Decoded d = Describe(op);
        if (d.name) ++(d.extra ? extra : defined);
    }
    EXPECT_EQ(extra, 55);
    EXPECT_EQ(65536 - 2 * 4096 - defined - extra, 11474);
}

TEST(OpcodeSweep, EveryOpcodeReachesTheEntryItsInstructionDefines) {
    // The sweep reads the table directly and runs no CPU, so the table has to be filled first.
    M68kBuildOpcodeTable();
    std::map<std::string, std::string> mismatches; // instruction -> the first few opcodes
    std::map<M68kOpHandler, const char*> owner;    // each handler serves one instruction only
    int wrong = 0;
    auto report = [&](const std::string& what, unsigned op) {
        ++wrong;
        std::string& list = mismatches[what];
        // Each listed opcode starts with one space, so counting spaces counts opcodes and the list
        // stops at eight. wrong still counts every mismatch.
        if (std::count(list.begin(), list.end(), ' ') < 8) {
            char buf[8];
            std::snprintf(buf, sizeof buf, " %04X", op);
            list += buf;
        }
    };
    for (unsigned op = 0; op < 0x10000; ++op) {
        const M68kOpHandler entry = M68kOpcodeTable[op];
        const Decoded d = Describe(op);
        const bool special = entry == &M68kIllegalInstruction || entry == &M68kLineA || entry == &M68kLineF;
        if ((op >> 12) == 0xA) {
            if (entry != &M68kLineA) report("line A", op);
        } else if ((op >> 12) == 0xF) {
            if (entry != &M68kLineF) report("line F", op);
        } else if (!d.name) {
            if (entry != &M68kIllegalInstruction) report("undefined, yet not the illegal entry", op);
        } else if (special || entry == nullptr) {
            report(std::string(d.name) + ": not decoded", op);
        } else {
            // emplace keeps the name of the first opcode seen with a handler. Names are compared
            // as strings, since equal literals may have different addresses. One instruction may
            // own many handlers; only sharing between instructions is reported.
            const auto [it, inserted] = owner.emplace(entry, d.name);
            if (!inserted && std::string(it->second) != d.name) {
                report(std::string(d.name) + ": shares the handler of " + it->second, op);
            }
        }
    }
    std::ostringstream text;
    for (const auto& [what, ops] : mismatches)
        text << "\n  " << what << ":" << ops;
    // A single check at the end gives one grouped report, where a check per opcode could fail
    // thousands of times.
    EXPECT_EQ(wrong, 0) << "opcodes on the wrong entry (first few of each kind):" << text.str();
}

} // namespace
