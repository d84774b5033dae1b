// 68000 instruction exceptions and autovectored interrupts: the short frame (PC, then SR) on the
// supervisor stack, the vector fetch and the fixed costs.
#include "cpu68k/m68k_internal.h"

namespace {

// Pushes the short frame for the return address and Sr (condition codes already packed). From user
// mode the frame goes to the supervisor stack and S is set; newHigh is the high byte of Sr afterwards
// (before the S bit that user mode adds).
void PushFrame(M68kCpu& c, uint32_t ret, uint8_t newHigh) {
    M68kContext& x = c.Context;
    const uint16_t oldSr = x.Sr;
    if (oldSr & 0x2000) {
        x.Regs[15] -= 4;
        c.Handlers.write32(x.Regs[15], ret);
        x.Regs[15] -= 2;
        c.Handlers.write16(x.Regs[15], oldSr);
        x.Sr = static_cast<uint16_t>((newHigh << 8) | (oldSr & 0xFF));
    } else {
        uint32_t sp = x.OtherStackPointer;
        sp -= 4;
        c.Handlers.write32(sp, ret);
        sp -= 2;
        c.Handlers.write16(sp, oldSr);
        const uint8_t high = static_cast<uint8_t>(newHigh | 0x20);
        x.Sr = static_cast<uint16_t>((high << 8) | (oldSr & 0xFF));
        x.SrHighShadow = high;
        x.OtherStackPointer = x.Regs[15];
        x.Regs[15] = sp;
    }
}

} // namespace

void M68kRaiseException(M68kCpu& cpu, uint32_t vector) {
    // An exception ends a STOP too (a re-executed STOP that finds itself in user mode).
    cpu.Context.Stopped = 0;
    M68kPackFlags(cpu);
    const uint32_t ret = cpu.Handlers.PointerToAddress(cpu.FetchPointer);
    // T and the mask keep their values; S is set.
    PushFrame(cpu, ret, static_cast<uint8_t>(cpu.Context.Sr >> 8));
    cpu.Context.Pc = cpu.Handlers.read32(vector);
    m68k::JumpTo(cpu, cpu.Context.Pc);
    m68k::Charge<34>(cpu);
}

void M68kIllegalInstruction(M68kCpu& cpu, uint32_t) {
    cpu.FetchPointer -= 2;
    M68kRaiseException(cpu, 0x10);
}
void M68kLineA(M68kCpu& cpu, uint32_t) {
    cpu.FetchPointer -= 2;
    M68kRaiseException(cpu, 0x28);
}
void M68kLineF(M68kCpu& cpu, uint32_t) {
    cpu.FetchPointer -= 2;
    M68kRaiseException(cpu, 0x2C);
}
void M68kPrivilegeViolation(M68kCpu& cpu, uint32_t) {
    cpu.FetchPointer -= 2;
    M68kRaiseException(cpu, 0x20);
}
void M68kChkException(M68kCpu& cpu) {
    M68kRaiseException(cpu, 0x18);
}
void M68kTrapException(M68kCpu& cpu, uint32_t opcode) {
    M68kRaiseException(cpu, 0x80 + 4 * (opcode & 15));
}
void M68kTrapvException(M68kCpu& cpu) {
    M68kRaiseException(cpu, 0x1C);
}
void M68kDivideByZero(M68kCpu& cpu) {
    M68kRaiseException(cpu, 0x14);
}

void M68kCheckInterrupts(M68kCpu& cpu) {
    M68kContext& x = cpu.Context;
    const unsigned mask = (x.Sr >> 8) & 7;
    unsigned level = 6;
    while (level > mask && !(x.PendingInterrupts & (1u << level)))
        --level;
    if (level <= mask) return;

    M68kPackFlags(cpu);
    x.CycleCounter -= cpu.Cost[44];
    x.PendingInterrupts = static_cast<uint8_t>(x.PendingInterrupts & ~(1u << level));
    x.AcceptedLevel = static_cast<uint8_t>(level);
    uint32_t ret = cpu.Handlers.PointerToAddress(cpu.FetchPointer);
    if (x.Stopped) {
        // Resume after the STOP and its immediate word.
        ret += 4;
        x.Stopped = 0;
    }
    x.Pc = ret;
    // T cleared, mask = level; S and the unimplemented bits 14, 12, 11 kept.
    PushFrame(cpu, ret, static_cast<uint8_t>(((x.Sr >> 8) & 0x78) | level));
    x.Pc = cpu.Handlers.read32(0x60 + 4 * level);
    m68k::JumpTo(cpu, x.Pc);
}
