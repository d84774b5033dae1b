// 68000 instruction exceptions and autovectored interrupts: the short frame (PC, then SR) on the
// supervisor stack, the vector fetch and the fixed costs.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

// Pushes the short frame for the return address and Sr (condition codes already packed). From user
// mode the frame goes to the supervisor stack and S is set; newHigh is the high byte of Sr afterwards
// (before the S bit that user mode adds).
void PushFrame(Exec& c, uint32_t ret, uint8_t newHigh) {
    M68kContext& x = c.Context();
    const uint16_t oldSr = x.Sr;
    if (oldSr & 0x2000) {
        x.Regs[15] -= 4;
        Write<4>(c, x.Regs[15], ret);
        x.Regs[15] -= 2;
        Write<2>(c, x.Regs[15], oldSr);
        x.Sr = static_cast<uint16_t>((newHigh << 8) | (oldSr & 0xFF));
    } else {
        uint32_t sp = x.OtherStackPointer;
        sp -= 4;
        Write<4>(c, sp, ret);
        sp -= 2;
        Write<2>(c, sp, oldSr);
        const uint8_t high = static_cast<uint8_t>(newHigh | 0x20);
        x.Sr = static_cast<uint16_t>((high << 8) | (oldSr & 0xFF));
        x.SrHighShadow = high;
        x.OtherStackPointer = x.Regs[15];
        x.Regs[15] = sp;
    }
}

// The opcode-table entries raise with the fetch pointer moved back to the opcode.
template <uint32_t Vector> void RaiseAtOpcode(Exec& c, uint32_t) {
    c.FetchPointer -= 2;
    M68kRaiseException(c, Vector);
}

// Runs an entry on the state stored in the record, for callers outside a run.
template <typename F> void OnRecord(M68kCpu& cpu, F&& f) {
    Exec c(cpu);
    f(c);
    c.Store();
}

} // namespace

void M68kRaiseException(Exec& c, uint32_t vector) {
    // An exception ends a STOP too (a re-executed STOP that finds itself in user mode).
    c.Context().Stopped = 0;
    M68kPackFlags(c);
    const uint32_t ret = FetchAddress(c);
    // T and the mask keep their values; S is set.
    PushFrame(c, ret, static_cast<uint8_t>(c.Context().Sr >> 8));
    c.Context().Pc = Read<4>(c, vector);
    JumpTo(c, c.Context().Pc);
    Charge<34>(c);
}

void M68kPrivilegeViolation(Exec& c, uint32_t opcode) {
    RaiseAtOpcode<0x20>(c, opcode);
}
void M68kChkException(Exec& c) {
    M68kRaiseException(c, 0x18);
}
void M68kTrapException(Exec& c, uint32_t opcode) {
    M68kRaiseException(c, 0x80 + 4 * (opcode & 15));
}
void M68kTrapvException(Exec& c) {
    M68kRaiseException(c, 0x1C);
}
void M68kDivideByZero(Exec& c) {
    M68kRaiseException(c, 0x14);
}

} // namespace m68k

using m68k::Exec;

void M68kIllegalInstruction(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word) {
    m68k::Entry<m68k::RaiseAtOpcode<0x10>>(cpu, fetch, counter, word);
}
void M68kLineA(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word) {
    m68k::Entry<m68k::RaiseAtOpcode<0x28>>(cpu, fetch, counter, word);
}
void M68kLineF(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word) {
    m68k::Entry<m68k::RaiseAtOpcode<0x2C>>(cpu, fetch, counter, word);
}

void M68kRaiseException(M68kCpu& cpu, uint32_t vector) {
    m68k::OnRecord(cpu, [&](Exec& c) { m68k::M68kRaiseException(c, vector); });
}
void M68kPrivilegeViolation(M68kCpu& cpu, uint32_t opcode) {
    m68k::OnRecord(cpu, [&](Exec& c) { m68k::M68kPrivilegeViolation(c, opcode); });
}
void M68kChkException(M68kCpu& cpu) {
    m68k::OnRecord(cpu, [](Exec& c) { m68k::M68kChkException(c); });
}
void M68kTrapException(M68kCpu& cpu, uint32_t opcode) {
    m68k::OnRecord(cpu, [&](Exec& c) { m68k::M68kTrapException(c, opcode); });
}
void M68kTrapvException(M68kCpu& cpu) {
    m68k::OnRecord(cpu, [](Exec& c) { m68k::M68kTrapvException(c); });
}
void M68kDivideByZero(M68kCpu& cpu) {
    m68k::OnRecord(cpu, [](Exec& c) { m68k::M68kDivideByZero(c); });
}

// Runs between instructions, on the state stored in the record.
void M68kCheckInterrupts(M68kCpu& cpu) {
    M68kContext& x = cpu.Context;
    const unsigned mask = (x.Sr >> 8) & 7;
    unsigned level = 6;
    while (level > mask && !(x.PendingInterrupts & (1u << level)))
        --level;
    if (level <= mask) return;

    Exec c(cpu);
    M68kPackFlags(cpu);
    c.Counter -= cpu.Cost[44];
    x.PendingInterrupts = static_cast<uint8_t>(x.PendingInterrupts & ~(1u << level));
    x.AcceptedLevel = static_cast<uint8_t>(level);
    uint32_t ret = m68k::FetchAddress(c);
    if (x.Stopped) {
        // Resume after the STOP and its immediate word.
        ret += 4;
        x.Stopped = 0;
    }
    x.Pc = ret;
    // T cleared, mask = level; S and the unimplemented bits 14, 12, 11 kept.
    m68k::PushFrame(c, ret, static_cast<uint8_t>(((x.Sr >> 8) & 0x78) | level));
    x.Pc = m68k::Read<4>(c, 0x60 + 4 * level);
    m68k::JumpTo(c, x.Pc);
    c.Store();
}
