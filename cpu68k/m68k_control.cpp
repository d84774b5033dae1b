// Program control and system instructions: jumps, calls and returns, traps, stack frames, the user
// stack pointer, the moves to and from SR and CCR, RESET, NOP and STOP. A privileged instruction tests
// S before it reads any extension word or operand, so a violation stacks its opcode's address.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

inline void PushLong(Exec& c, uint32_t value) {
    uint32_t& sp = c.Context().Regs[15];
    sp -= 4;
    Write<4>(c, sp, value);
}

// ---- jumps, calls and returns ----------------------------------------------------------------------

template <int M> constexpr int JumpCycles() {
    switch (M) {
    case ModeInd: return 8;
    case ModeIndex:
    case ModePcIndex: return 14;
    case ModeAbsL: return 12;
    default: return 10; // d16(An), abs.W, d16(PC)
    }
}

template <int M> void Jmp(Exec& c, uint32_t opcode) {
    JumpTo(c, EaAddress<M, 4>(c, opcode & 7));
    Charge<JumpCycles<M>()>(c);
}

template <int M> void Jsr(Exec& c, uint32_t opcode) {
    const unsigned reg = opcode & 7;
    uint32_t target;
    if constexpr (M == ModeInd || M == ModeDisp) {
        // Formed from An after the push: JSR (A7) lands on the return address just pushed.
        uint32_t displacement = 0;
        if constexpr (M == ModeDisp) displacement = SignExtend16(Fetch16(c));
        PushLong(c, FetchAddress(c));
        target = An(c, reg) + displacement;
    } else {
        target = EaAddress<M, 4>(c, reg);
        PushLong(c, FetchAddress(c));
    }
    JumpTo(c, target);
    Charge<JumpCycles<M>() + 8>(c);
}

void Rts(Exec& c, uint32_t) {
    // The stack pointer moves first: nothing of the instruction is then kept across the read.
    uint32_t& a7 = c.Context().Regs[15];
    const uint32_t sp = a7;
    a7 = sp + 4;
    const uint32_t target = Read<4>(c, sp);
    JumpTo(c, target);
    Charge<16>(c);
}

// The handlers in the table for the calls and returns (through TailEntry): the stack through a mapped
// page from a mapped window, or the whole instruction to its full handler.
template <int M> void JmpTail(Exec& c, uint32_t opcode) {
    if constexpr (M == ModePcDisp || M == ModePcIndex) {
        if (__builtin_expect(!c.Cpu().Window->Linear, 0))
            return SlowEntry<Jmp<M>>(c.Cpu(), c.FetchPointer, c.Counter);
    }
    return JumpThenContinue(c, EaAddress<M, 4>(c, opcode & 7), JumpCycles<M>());
}

template <int M> void JsrTail(Exec& c, uint32_t opcode) {
    const uint8_t* start = c.FetchPointer;
    const unsigned reg = opcode & 7;
    uint32_t target;
    if constexpr (M == ModeInd || M == ModeDisp) {
        // Formed from An after the push: JSR (A7) lands on the return address just pushed.
        uint32_t displacement = 0;
        if constexpr (M == ModeDisp) displacement = SignExtend16(Fetch16(c));
        if (!PushReturnMapped(c)) return SlowEntry<Jsr<M>>(c.Cpu(), start, c.Counter);
        target = An(c, reg) + displacement;
    } else {
        // The other modes use no address register that the push moves (A7 as an index is read first);
        // the PC-relative ones need a mapped window, as the push does.
        if constexpr (M == ModePcDisp || M == ModePcIndex) {
            if (__builtin_expect(!c.Cpu().Window->Linear, 0))
                return SlowEntry<Jsr<M>>(c.Cpu(), start, c.Counter);
        }
        target = AddressUnchanged<M, 4>(c, reg);
        if (!PushReturnMapped(c)) return SlowEntry<Jsr<M>>(c.Cpu(), start, c.Counter);
    }
    return JumpThenContinue(c, target, JumpCycles<M>() + 8);
}

void RtsTail(Exec& c, uint32_t) {
    uint32_t& a7 = c.Context().Regs[15];
    uint32_t target;
    if (__builtin_expect(!ReadMapped<4>(c, a7, target), 0))
        return SlowEntry<Rts>(c.Cpu(), c.FetchPointer, c.Counter);
    a7 += 4;
    return JumpThenContinue(c, target, 16);
}

// Pops the word and the return address of a short frame and jumps there; returns the word.
inline uint16_t PopFrameAndJump(Exec& c) {
    uint32_t& sp = c.Context().Regs[15];
    const uint16_t word = Read<2>(c, sp);
    const uint32_t target = Read<4>(c, sp + 2);
    sp += 6;
    JumpTo(c, target);
    return word;
}

void Rte(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    c.Context().Sr = PopFrameAndJump(c);
    M68kUnpackFlags(c);
    Charge<20>(c);
}

// RTR restores the condition codes only; the system byte stays.
void Rtr(Exec& c, uint32_t) {
    const uint16_t word = PopFrameAndJump(c);
    c.Context().Sr = static_cast<uint16_t>((c.Context().Sr & 0xFF00) | (word & 0xFF));
    M68kUnpackFlags(c);
    Charge<20>(c);
}

// ---- traps and frames -------------------------------------------------------------------------------

void Trapv(Exec& c, uint32_t) {
    if (c.Context().Flags & M68kFlagV) return M68kTrapvException(c);
    Charge<4>(c);
}

// LINK A7 stores A7 before the decrement and leaves it at old A7 - 4 + displacement.
void Link(Exec& c, uint32_t opcode) {
    const uint32_t displacement = SignExtend16(Fetch16(c));
    PushLong(c, An(c, opcode));
    An(c, opcode) = c.Context().Regs[15];
    c.Context().Regs[15] += displacement;
    Charge<16>(c);
}

// UNLK A7: the stack pointer's own step wins over the long read.
void Unlk(Exec& c, uint32_t opcode) {
    const uint32_t frame = An(c, opcode);
    An(c, opcode) = Read<4>(c, frame);
    c.Context().Regs[15] = frame + 4;
    Charge<12>(c);
}

// In supervisor mode OtherStackPointer is the user stack pointer.
void MoveToUsp(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    c.Context().OtherStackPointer = An(c, opcode);
    Charge<4>(c);
}

void MoveFromUsp(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    An(c, opcode) = c.Context().OtherStackPointer;
    Charge<4>(c);
}

// ---- status register --------------------------------------------------------------------------------

// Not privileged; the destination is written without being read.
template <int M> void MoveFromSr(Exec& c, uint32_t opcode) {
    M68kPackFlags(c);
    EaWrite<M, 2>(c, opcode & 7, c.Context().Sr);
    if constexpr (M == ModeDn)
        Charge<6>(c);
    else
        Charge<8 + EaCycles<M, 2>()>(c);
}

template <int M> void MoveToCcr(Exec& c, uint32_t opcode) {
    const uint32_t word = EaRead<M, 2>(c, opcode & 7);
    c.Context().Sr = static_cast<uint16_t>((c.Context().Sr & 0xFF00) | (word & 0xFF));
    M68kUnpackFlags(c);
    Charge<12 + EaCycles<M, 2>()>(c);
}

// All 16 bits as read; leaving S exchanges the stack pointers, and the new mask applies from the next
// dispatch.
template <int M> void MoveToSr(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    c.Context().Sr = static_cast<uint16_t>(EaRead<M, 2>(c, opcode & 7));
    M68kUnpackFlags(c);
    Charge<12 + EaCycles<M, 2>()>(c);
}

// ---- system -------------------------------------------------------------------------------------------

// RESET asserts the reset line for the devices; here no device hangs on it.
void Reset(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    Charge<132>(c);
}

void Nop(Exec& c, uint32_t) {
    Charge<4>(c);
}

// STOP loads SR and halts on its own opcode: the slice is given up, and every later run executes the
// STOP again until an interrupt above the new mask is accepted (which stacks the address after the
// immediate word). StopPc ties the halted state to this STOP, so that anything else that moves the
// program counter ends it.
void Stop(Exec& c, uint32_t opcode) {
    if (!Supervisor(c)) return M68kPrivilegeViolation(c, opcode);
    const uint16_t sr = Fetch16(c);
    c.FetchPointer -= 4;
    c.Cpu().StopPc = FetchAddress(c);
    c.Context().Sr = sr;
    c.Context().Stopped = 1;
    // The true counter becomes 0: nothing stays parked.
    c.Counter = 0;
    c.Cpu().Parked = 0;
    M68kUnpackFlags(c);
    Charge<4>(c);
}

} // namespace

void InstallProgramControl(M68kOpHandler* table) {
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        if constexpr (IsControlMode(M)) {
            SetEaOpcodes(table, 0x4EC0, 0, M, TailEntry<JmpTail<M>>);
            SetEaOpcodes(table, 0x4E80, 0, M, TailEntry<JsrTail<M>>);
        }
        if constexpr (M == ModeDn || IsAlterableMemory(M))
            SetEaOpcodes(table, 0x40C0, 0, M, Entry<MoveFromSr<M>>);
        if constexpr (M != ModeAn) {
            SetEaOpcodes(table, 0x44C0, 0, M, Entry<MoveToCcr<M>>);
            SetEaOpcodes(table, 0x46C0, 0, M, Entry<MoveToSr<M>>);
        }
    });
    table[0x4E75] = TailEntry<RtsTail>;
    table[0x4E73] = Entry<Rte>;
    table[0x4E77] = Entry<Rtr>;
    SetOpcodes(table, 0x4E40, 0x0F, Entry<M68kTrapException>);
    table[0x4E76] = Entry<Trapv>;
    SetOpcodes(table, 0x4E50, 7, Entry<Link>);
    SetOpcodes(table, 0x4E58, 7, Entry<Unlk>);
    SetOpcodes(table, 0x4E60, 7, Entry<MoveToUsp>);
    SetOpcodes(table, 0x4E68, 7, Entry<MoveFromUsp>);
    table[0x4E70] = Entry<Reset>;
    table[0x4E71] = Entry<Nop>;
    table[0x4E72] = Entry<Stop>;
}

} // namespace m68k
