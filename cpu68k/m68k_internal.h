// cpu68k/m68k_internal.h: the shared mechanics of the instruction handlers: instruction-stream fetch,
// jumps, sized memory access through the hooks, effective addresses, condition codes and charging.
// Internal to the core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "cpu68k/m68k.h"

namespace m68k {

// ---- operand sizes -------------------------------------------------------------------------------
template <int S> constexpr uint32_t MaskOf = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t SignOf = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;

inline uint32_t SignExtend8(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}
inline uint32_t SignExtend16(uint32_t v) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}
template <int S> inline uint32_t SignExtend(uint32_t v) {
    if constexpr (S == 1)
        return SignExtend8(v);
    else if constexpr (S == 2)
        return SignExtend16(v);
    else
        return v;
}

// ---- the running instruction -----------------------------------------------------------------------
// While instructions run, the fetch pointer and the cycle counter live in host registers: each opcode
// handler receives them as arguments, works on them through an Exec (a local record that the compiler
// keeps in registers), and hands them straight to the next instruction's handler. The record of the
// instance holds them only between runs and across the rare calls that need them there.
//
// The live counter is the true one less the budget parked in M68kCpu::Parked. The chain of handlers
// tests nothing but the live counter: whatever must end it early (a hook that changes the interrupt
// requests or the counter, a new interrupt mask, the end of the fetch window within reach) parks the
// budget so that the live counter turns negative, and M68kRun gives the budget back when the chain
// stops.
//
// The instance is held by a pointer that the rare calls hand back, so that a handler keeps no copy of
// it across them.
//
// Word holds the running instruction's opcode word as the host loaded it; the rare calls keep it in
// HeldWord and give it back, so that a handler that reads the opcode's fields after a memory access
// through the hooks (from c.Opcode(), not its argument) keeps no copy of it across the call either.
struct Exec {
    M68kCpu* Instance;
    const uint8_t* FetchPointer;
    int32_t Counter;
    uint32_t Word;
    uint32_t Opcode() const;
    // A rare call that runs steps of its own takes the held word along, so that its own rare calls
    // hold the same one.
    Exec(M68kCpu& cpu, const uint8_t* fetch, int32_t counter)
        : Instance(&cpu), FetchPointer(fetch), Counter(counter), Word(cpu.HeldWord) {}
    M68kCpu& Cpu() const { return *Instance; }
    M68kContext& Context() const { return Instance->Context; }
    // Works on the state stored in the record (between runs: tests, interrupt acceptance).
    // Works on the state stored in the record (between runs: tests, interrupt acceptance); X moves out
    // of Flags while instructions run, and back in Store.
    explicit Exec(M68kCpu& cpu) : Exec(cpu, cpu.FetchPointer, cpu.Context.CycleCounter) {
        cpu.FlagX = cpu.Context.Flags;
    }
    // The true counter: the live one with the parked budget given back.
    int32_t TrueCounter() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Counter) + Cpu().Parked);
    }
    // Hands the state back to the record, with the parked budget returned to the counter.
    void Store() {
        uint8_t& flags = Cpu().Context.Flags;
        flags = static_cast<uint8_t>((flags & (M68kFlagN | M68kFlagZ | M68kFlagV | M68kFlagC)) |
                                     (Cpu().FlagX & M68kFlagX));
        Cpu().FetchPointer = FetchPointer;
        Cpu().Context.CycleCounter = TrueCounter();
        Cpu().Parked = 0;
    }
};

// Parks the whole budget: the live counter becomes -1, so the chain ends after this instruction.
inline void EndChain(Exec& c) {
    c.Cpu().Parked = static_cast<uint32_t>(c.TrueCounter()) + 1u;
    c.Counter = -1;
}

using Body = void (*)(Exec& c, uint32_t opcode);

// Builds that do not turn the call of the next handler into a jump (no optimisation, or the address
// sanitizer's frames) would nest one stack frame per instruction: there the chain returns to M68kRun
// after a fixed number of instructions, which changes nothing but the depth.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool kChainsNest = true;
#else
constexpr bool kChainsNest = false;
#endif
constexpr int32_t kNestedChainLength = 64;

// The two bytes at p as one host load, and the opcode they hold.
inline uint32_t HostWord(const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}
inline uint32_t OpcodeOfHostWord(uint32_t word) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap16(static_cast<uint16_t>(word));
#else
    return word;
#endif
}
inline uint32_t HostWordOfOpcode(uint32_t opcode) {
    return OpcodeOfHostWord(opcode);
}

inline uint32_t Exec::Opcode() const {
    return OpcodeOfHostWord(Word);
}

// Ends one instruction: the next starts while the live counter is not negative; otherwise the state
// goes back to the record and the chain returns to M68kRun.
[[gnu::always_inline]] inline void Continue(Exec& c) {
    if (__builtin_expect(c.Counter < 0, 0)) return c.Store();
    if constexpr (kChainsNest) {
        if (--c.Cpu().ChainLeft <= 0) return c.Store();
    }
    const uint8_t* p = c.FetchPointer;
    uintptr_t word = HostWord(p);
#if defined(__x86_64__)
    // Loaded straight into the register the next handler takes it in, and the table indexed by it.
    asm("" : "+c"(word));
#endif
    c.Cpu().Dispatch[word](c.Cpu(), p + 2, c.Counter, static_cast<uint32_t>(word));
}

// The opcode-table entry of an instruction body: the body is inlined, and the next instruction is
// entered by a tail call.
template <Body B>
[[gnu::flatten]] void Entry(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word) {
    Exec c(cpu, fetch, counter);
    c.Word = word;
    B(c, OpcodeOfHostWord(word));
    Continue(c);
}

// ---- cost ----------------------------------------------------------------------------------------
// An instruction's cost is taken from the counter as the instruction ends; the next instruction starts
// while the counter is not negative. (Charging here rather than at the next dispatch gives the same
// counts: the only thing between the two is the interrupt check, which subtracts on its own, and a held
// bus, which sets the counter to -1 whatever it held.) Each instruction charges exactly once, and an
// exception entry charges its 34 cycles in place of the raising instruction's cost.
template <int Cycles> inline void Charge(Exec& c) {
    static_assert(Cycles >= 0 && Cycles <= M68kMaxCost);
    c.Counter -= c.Cpu().Cost[Cycles];
}
inline void Charge(Exec& c, int cycles) {
    c.Counter -= c.Cpu().Cost[cycles];
}
inline void ChargeUnits(Exec& c, int32_t units) {
    c.Counter -= units;
}

// ---- instruction stream --------------------------------------------------------------------------
inline uint16_t Fetch16(Exec& c) {
    const uint8_t* p = c.FetchPointer;
    c.FetchPointer = p + 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Fetch32(Exec& c) {
    uint32_t hi = Fetch16(c);
    return (hi << 16) | Fetch16(c);
}
// The 68000 address of the fetch pointer (the next unread instruction word): one addition when the
// window is a mapped block, else asked of the hooks.
inline uint32_t FetchAddress(const M68kCpu& cpu, const uint8_t* fetch) {
    const M68kFetchWindow& w = *cpu.Window;
    if (__builtin_expect(w.Linear, 1))
        return w.AddressBias + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fetch));
    return cpu.Handlers.PointerToAddress(fetch);
}

// The fetch pointer and the live counter, handed through the rare calls and back, so that neither
// need be kept across them: the fetch pointer waits in HeldFetch across the call (where the call may
// move it) and the instance comes back from it.
struct FetchState {
    int32_t counter;
    M68kCpu* cpu;
};
inline void Resume(Exec& c, M68kCpu* cpu, int32_t counter) {
    c.Instance = cpu;
    c.Counter = counter;
    c.FetchPointer = cpu->HeldFetch;
    c.Word = cpu->HeldWord;
}
// The same after the calls that move the fetch pointer (jumps, branches, the window's end), after which
// no handler reads its opcode: they keep no opcode word.
inline void ResumeMoving(Exec& c, M68kCpu* cpu, int32_t counter) {
    c.Instance = cpu;
    c.Counter = counter;
    c.FetchPointer = cpu->HeldFetch;
}
// Before a rare call: the opcode word waits in the record.
inline void Hold(Exec& c) {
    c.Cpu().HeldWord = c.Word;
}
// A value that comes back from a rare call with the live counter and the instance.
struct ValueState {
    uint32_t value;
    int32_t counter;
    M68kCpu* cpu;
};
[[gnu::noinline, gnu::cold]] ValueState AddressThroughHooks(M68kCpu& cpu, const uint8_t* fetch,
                                                            int32_t counter);
inline uint32_t FetchAddress(Exec& c) {
    const M68kFetchWindow& w = *c.Cpu().Window;
    if (__builtin_expect(w.Linear, 1))
        return w.AddressBias + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.FetchPointer));
    Hold(c);
    const ValueState r = AddressThroughHooks(c.Cpu(), c.FetchPointer, c.Counter);
    Resume(c, r.cpu, r.counter);
    return r.value;
}

// Keeps the run inside its fetch window: no instruction costs less than UnitsPerByte counter units
// per byte of its length, so while the live counter stays below the window's remaining bytes times
// that bound, every instruction that starts lies inside the window. A window end within reach parks the
// budget beyond it; the chain then stops in time and M68kRun moves on to the next window. A chain
// starts with at most ChainBudget, so a fetch pointer below the window's SafeEnd is always far enough
// from the end: only a jump or branch beyond it, and the start of a chain, make the exact test.
[[gnu::cold]] FetchState ParkBeyondWindow(M68kCpu& cpu, const uint8_t* fetch, int32_t counter);
inline void BoundToWindow(Exec& c) {
    const int64_t reach = static_cast<int64_t>(c.Cpu().Window->End - c.FetchPointer) * c.Cpu().UnitsPerByte;
    if (__builtin_expect(reach <= c.Counter, 0)) {
        const FetchState s = ParkBeyondWindow(c.Cpu(), c.FetchPointer, c.Counter);
        ResumeMoving(c, s.cpu, s.counter);
    }
}
[[gnu::noinline, gnu::cold]] FetchState NearWindowEnd(M68kCpu& cpu, const uint8_t* fetch, int32_t counter);

// Translates an address through AddressToPointer, finds its fetch region (the window) and bounds the
// budget to it.
[[gnu::noinline, gnu::cold]] FetchState JumpThroughHooks(M68kCpu& cpu, uint32_t address, int32_t counter);
// The host pointer of a 68000 address through its mapped fetch page, and the page's window; false
// when the page is left to the hooks.
inline bool FetchMapped(const M68kCpu& cpu, uint32_t address, const uint8_t*& p,
                        const M68kFetchWindow*& window) {
    const uintptr_t bias = cpu.FetchPages[address >> M68kPageShift];
    if (__builtin_expect(bias == 0, 0)) return false;
    window = cpu.FetchWindows[address >> M68kPageShift];
    p = reinterpret_cast<const uint8_t*>(bias + address);
    return true;
}
// Continues execution at a 68000 address: through its mapped fetch page, else through the hooks.
inline void JumpTo(Exec& c, uint32_t address) {
    const uint8_t* p;
    const M68kFetchWindow* window;
    if (__builtin_expect(FetchMapped(c.Cpu(), address, p, window), 1)) {
        c.FetchPointer = p;
        c.Cpu().Window = window;
        if (__builtin_expect(p < window->SafeEnd, 1)) return;
        const FetchState s = NearWindowEnd(c.Cpu(), c.FetchPointer, c.Counter);
        ResumeMoving(c, s.cpu, s.counter);
    } else {
        const FetchState s = JumpThroughHooks(c.Cpu(), address, c.Counter);
        ResumeMoving(c, s.cpu, s.counter);
    }
}
// A branch that leaves the safe part of its window: moves inside the window with the exact test, or
// jumps to the target's 68000 address.
[[gnu::noinline, gnu::cold]] FetchState BranchFar(M68kCpu& cpu, const uint8_t* fetch, int32_t counter,
                                                  int32_t displacement);
// The target of a branch from the fetch pointer when it lies in the safe part of the current fetch
// window, or false. One unsigned compare: a target below the window's start is a huge offset.
inline bool BranchNear(const Exec& c, intptr_t displacement, const uint8_t*& target) {
    const M68kFetchWindow& w = *c.Cpu().Window;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(c.FetchPointer) +
                             static_cast<uintptr_t>(displacement) - reinterpret_cast<uintptr_t>(w.Start);
    if (__builtin_expect(offset >= w.SafeLength, 0)) return false;
    target = w.Start + offset;
    return true;
}
// Relative branch from the fetch pointer by a signed displacement; stays in host memory without a
// translation while the target lies in the safe part of the current fetch window.
inline void Branch(Exec& c, int32_t displacement) {
    const uint8_t* target;
    if (__builtin_expect(BranchNear(c, displacement, target), 1)) {
        c.FetchPointer = target;
    } else {
        const FetchState s = BranchFar(c.Cpu(), c.FetchPointer, c.Counter, displacement);
        ResumeMoving(c, s.cpu, s.counter);
    }
}

// ---- data memory ---------------------------------------------------------------------------------
template <int S> inline uint32_t LoadBig(const uint8_t* p) {
    if constexpr (S == 1)
        return p[0];
    else if constexpr (S == 2)
        return (static_cast<uint32_t>(p[0]) << 8) | p[1];
    else
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
template <int S> inline void StoreBig(uint8_t* p, uint32_t v) {
    if constexpr (S == 4) {
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p += 2;
    }
    if constexpr (S >= 2) *p++ = static_cast<uint8_t>(v >> 8);
    *p = static_cast<uint8_t>(v);
}

// The hook calls: the record gets the true counter first, as the hooks read it, and a hook that changes
// the counter or the interrupt requests ends the chain after this instruction. The value and the live
// counter come back together in one register.
// The fetch pointer waits in HeldFetch and the instance comes back from the call, so that neither
// need be kept across it.
using HookRead = ValueState;
using HookWrite = FetchState;
template <int S>
HookRead ReadThroughHook(M68kCpu& cpu, uint32_t address, int32_t counter, const uint8_t* fetch);
template <int S>
HookWrite WriteThroughHook(M68kCpu& cpu, uint32_t address, uint32_t value, int32_t counter,
                           const uint8_t* fetch);

// The page of an access and whether it stays inside it.
template <int S> inline bool InsidePage(uint32_t address) {
#if defined(__x86_64__)
    // One compare of the low half with a short immediate (the compiler would widen it first).
    bool inside = true;
    if constexpr (S == 2)
        asm("cmpw $-1, %w1" : "=@ccne"(inside) : "r"(address));
    else if constexpr (S == 4)
        asm("cmpw $-3, %w1" : "=@ccb"(inside) : "r"(address));
    return inside;
#else
    return S == 1 || (address & (M68kPageSize - 1)) <= M68kPageSize - S;
#endif
}
// The host address of an access of S bytes through a page table, or false (the page is left to the
// hooks, or the access would run over its end).
template <int S> inline bool Mapped(const uintptr_t* table, uint32_t address, uint8_t*& host) {
    const uintptr_t bias = table[address >> M68kPageShift];
    if (__builtin_expect(bias == 0, 0) || !InsidePage<S>(address)) return false;
    host = reinterpret_cast<uint8_t*>(bias + address);
    return true;
}
template <int S> inline uint32_t Read(Exec& c, uint32_t address) {
    uint8_t* host;
    if (Mapped<S>(c.Cpu().ReadPages, address, host)) return LoadBig<S>(host);
    Hold(c);
    const HookRead r = ReadThroughHook<S>(c.Cpu(), address, c.Counter, c.FetchPointer);
    Resume(c, r.cpu, r.counter);
    return r.value;
}
template <int S> inline void Write(Exec& c, uint32_t address, uint32_t value) {
    uint8_t* host;
    if (Mapped<S>(c.Cpu().WritePages, address, host)) return StoreBig<S>(host, value);
    Hold(c);
    const HookWrite r = WriteThroughHook<S>(c.Cpu(), address, value, c.Counter, c.FetchPointer);
    Resume(c, r.cpu, r.counter);
}

// A long below an address register, moved as two word accesses with the low word (at address + 2)
// first. Inside one mapped page the memory is plain, so the order does not show: one access does;
// elsewhere one rare call makes both.
[[gnu::noinline, gnu::cold]] inline HookRead
ReadLongLowWordFirstThroughHooks(M68kCpu& cpu, uint32_t address, int32_t counter, const uint8_t* fetch) {
    Exec e(cpu, fetch, counter);
    const uint32_t low = Read<2>(e, address + 2);
    const uint32_t high = Read<2>(e, address);
    cpu.HeldFetch = e.FetchPointer;
    return {(high << 16) | low, e.Counter, &cpu};
}
[[gnu::noinline, gnu::cold]] inline HookWrite
WriteLongLowWordFirstThroughHooks(M68kCpu& cpu, uint32_t address, uint32_t value, int32_t counter,
                                  const uint8_t* fetch) {
    Exec e(cpu, fetch, counter);
    Write<2>(e, address + 2, value);
    Write<2>(e, address, value >> 16);
    cpu.HeldFetch = e.FetchPointer;
    return {e.Counter, &cpu};
}
inline uint32_t ReadLongLowWordFirst(Exec& c, uint32_t address) {
    uint8_t* host;
    if (Mapped<4>(c.Cpu().ReadPages, address, host)) return LoadBig<4>(host);
    Hold(c);
    const HookRead r = ReadLongLowWordFirstThroughHooks(c.Cpu(), address, c.Counter, c.FetchPointer);
    Resume(c, r.cpu, r.counter);
    return r.value;
}
inline void WriteLongLowWordFirst(Exec& c, uint32_t address, uint32_t value) {
    uint8_t* host;
    if (Mapped<4>(c.Cpu().WritePages, address, host)) return StoreBig<4>(host, value);
    Hold(c);
    const HookWrite r = WriteLongLowWordFirstThroughHooks(c.Cpu(), address, value, c.Counter, c.FetchPointer);
    Resume(c, r.cpu, r.counter);
}

// A hook changed the counter or the interrupt requests: the counter is taken as the hook left it, and
// the whole of it is parked so that the chain ends after this instruction; returns the live counter.
[[gnu::cold]] int32_t HookChangedState(M68kCpu& cpu);
template <int S>
[[gnu::noinline, gnu::cold]] HookRead ReadThroughHook(M68kCpu& cpu, uint32_t address, int32_t counter,
                                                      const uint8_t* fetch) {
    M68kContext& x = cpu.Context;
    cpu.HeldFetch = fetch;
    const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(counter) + cpu.Parked);
    const uint8_t pending = x.PendingInterrupts;
    x.CycleCounter = before;
    uint32_t value;
    if constexpr (S == 1)
        value = cpu.Handlers.read8(address);
    else if constexpr (S == 2)
        value = cpu.Handlers.read16(address);
    else
        value = cpu.Handlers.read32(address);
    if (__builtin_expect(x.CycleCounter != before || x.PendingInterrupts != pending, 0))
        counter = HookChangedState(cpu);
    return {value, counter, &cpu};
}
template <int S>
[[gnu::noinline, gnu::cold]] HookWrite WriteThroughHook(M68kCpu& cpu, uint32_t address, uint32_t value,
                                                        int32_t counter, const uint8_t* fetch) {
    M68kContext& x = cpu.Context;
    cpu.HeldFetch = fetch;
    const int32_t before = static_cast<int32_t>(static_cast<uint32_t>(counter) + cpu.Parked);
    const uint8_t pending = x.PendingInterrupts;
    x.CycleCounter = before;
    if constexpr (S == 1)
        cpu.Handlers.write8(address, static_cast<uint8_t>(value));
    else if constexpr (S == 2)
        cpu.Handlers.write16(address, static_cast<uint16_t>(value));
    else
        cpu.Handlers.write32(address, value);
    if (__builtin_expect(x.CycleCounter != before || x.PendingInterrupts != pending, 0))
        counter = HookChangedState(cpu);
    return {counter, &cpu};
}

// ---- handlers that make no call ------------------------------------------------------------------
// The hottest instructions have handlers whose common path makes no call at all, so that they need no
// stack frame: they end with the jump to the next handler whatever happens. What their common path
// cannot do (an access through the hooks, a jump out of the window) goes, by a jump as well, either to
// the instruction's full handler (SlowEntry), entered with the state exactly as the instruction found
// it, or to an out-of-line tail of the instruction.
template <Body B>
[[gnu::flatten]] void TailEntry(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word) {
    Exec c(cpu, fetch, counter);
    c.Word = word;
    B(c, OpcodeOfHostWord(word));
}
template <Body B> [[gnu::noinline]] void SlowEntry(M68kCpu& cpu, const uint8_t* fetch, int32_t counter) {
    // The opcode word is read again from just before the fetch pointer, so that the fast path need not
    // keep it for the jump.
    Entry<B>(cpu, fetch, counter, HostWord(fetch - 2));
}

// An access inside a mapped page, or false (and nothing done).
template <int S> inline bool ReadMapped(Exec& c, uint32_t address, uint32_t& value) {
    uint8_t* host;
    if (!Mapped<S>(c.Cpu().ReadPages, address, host)) return false;
    value = LoadBig<S>(host);
    return true;
}
template <int S> inline bool WriteMapped(Exec& c, uint32_t address, uint32_t value) {
    uint8_t* host;
    if (!Mapped<S>(c.Cpu().WritePages, address, host)) return false;
    StoreBig<S>(host, value);
    return true;
}

// Pushes the fetch pointer's address (a call's return address) through a mapped page from a mapped
// window; false, with nothing done, when either is not.
inline bool PushReturnMapped(Exec& c) {
    const M68kFetchWindow& w = *c.Cpu().Window;
    uint32_t& a7 = c.Context().Regs[15];
    const uint32_t ret = w.AddressBias + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.FetchPointer));
    if (__builtin_expect(!w.Linear || !WriteMapped<4>(c, a7 - 4, ret), 0)) return false;
    a7 -= 4;
    return true;
}

// The last steps of a branch or jump: moves to the target, charges the instruction's cost (in cycles)
// and continues. Inside the safe part of the window (or a mapped fetch page) inline; otherwise out of
// line.
[[gnu::noinline]] void BranchFarThenContinue(M68kCpu& cpu, const uint8_t* fetch, int32_t counter,
                                             int32_t displacement, int cycles);
[[gnu::noinline]] void JumpFarThenContinue(M68kCpu& cpu, int32_t counter, uint32_t address, int cycles);
inline void BranchThenContinue(Exec& c, intptr_t displacement, int cycles) {
    const uint8_t* target;
    if (__builtin_expect(BranchNear(c, displacement, target), 1)) {
        c.FetchPointer = target;
        Charge(c, cycles);
        return Continue(c);
    }
    return BranchFarThenContinue(c.Cpu(), c.FetchPointer, c.Counter, static_cast<int32_t>(displacement),
                                 cycles);
}
inline void JumpThenContinue(Exec& c, uint32_t address, int cycles) {
    const uint8_t* p;
    const M68kFetchWindow* window;
    if (__builtin_expect(FetchMapped(c.Cpu(), address, p, window), 1)) {
        if (__builtin_expect(p < window->SafeEnd, 1)) {
            c.FetchPointer = p;
            c.Cpu().Window = window;
            Charge(c, cycles);
            return Continue(c);
        }
    }
    return JumpFarThenContinue(c.Cpu(), c.Counter, address, cycles);
}

// Writes the low S bytes of a register, keeping the rest.
template <int S> inline void SetLow(uint32_t& r, uint32_t value) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The low bytes of a register lie first in host memory: a store of the operand size.
    if constexpr (S == 1) {
        const uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(&r, &v, 1);
    } else if constexpr (S == 2) {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(&r, &v, 2);
    } else {
        r = value;
    }
#else
    r = (r & ~MaskOf<S>) | (value & MaskOf<S>);
#endif
}
// A register number from an opcode field, kept in a host register once computed: the compiler
// would otherwise compute it again for a write after the read that reused its register.
inline uintptr_t RegisterIndex(unsigned n, unsigned mask) {
    uintptr_t i = n & mask;
    if (!__builtin_constant_p(i)) asm("" : "+r"(i));
    return i;
}
inline uint32_t& Dn(Exec& c, unsigned n) {
    return c.Context().Regs[RegisterIndex(n, 7)];
}
// Writes the low S bytes of a data register, keeping the rest.
template <int S> inline void SetDn(Exec& c, unsigned n, uint32_t value) {
    SetLow<S>(Dn(c, n), value);
}
inline uint32_t& An(Exec& c, unsigned n) {
    return c.Context().Regs[8 + RegisterIndex(n, 7)];
}
inline uint32_t& Rn(Exec& c, unsigned n) {
    return c.Context().Regs[RegisterIndex(n, 15)];
}
// The data (Base 0) or address (Base 8) register named by opcode bits 11-9, found from the opcode word
// as the host loaded it: there the field lies in bits 3-1 of the first byte, which masked are the
// register's byte offset halved, so the register is reached with no shift.
template <int Base> inline uint32_t& RegisterHigh(Exec& c) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uintptr_t half = RegisterIndex(c.Word, 0x0E);
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(&c.Context().Regs[Base]) + 2 * half);
#else
    return c.Context().Regs[Base + RegisterIndex(c.Word >> 9, 7)];
#endif
}
// The value of the quick field in opcode bits 11-9 (1-8), found the same way.
inline uint32_t QuickHigh(Exec& c) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return c.Cpu().Quick[c.Word & 0x0E];
#else
    return c.Cpu().Quick[(c.Word >> 8) & 0x0E];
#endif
}
inline uint32_t& DnHigh(Exec& c) {
    return RegisterHigh<0>(c);
}
inline uint32_t& AnHigh(Exec& c) {
    return RegisterHigh<8>(c);
}

// Brief-extension-word index address: reads the word at the fetch pointer and advances past it.
inline uint32_t IndexAddress(Exec& c, uint32_t base) {
    // Byte by byte: the first holds the index register (D/A and number) and its size, the second the
    // displacement.
    const uint8_t* p = c.FetchPointer;
    c.FetchPointer = p + 2;
    const uint32_t control = p[0];
    uint32_t address = base + SignExtend8(p[1]);
    const uint32_t index = c.Context().Regs[control >> 4];
    address += (control & 0x08) ? index : SignExtend16(index & 0xFFFF);
    return address;
}

// ---- addressing modes ----------------------------------------------------------------------------
// The twelve modes in one numbering: mode field 0-6, then 7 + register field for modes 7,0 to 7,4.
enum Mode : int {
    ModeDn = 0,
    ModeAn = 1,
    ModeInd = 2,
    ModePostInc = 3,
    ModePreDec = 4,
    ModeDisp = 5,
    ModeIndex = 6,
    ModeAbsW = 7,
    ModeAbsL = 8,
    ModePcDisp = 9,
    ModePcIndex = 10,
    ModeImm = 11,
    ModeCount = 12
};
// The mode of a 6-bit effective-address field (mode in bits 5-3, register in 2-0); -1 when undefined.
constexpr int ModeOfField(unsigned field) {
    const unsigned m = (field >> 3) & 7, r = field & 7;
    return m < 7 ? static_cast<int>(m) : (r <= 4 ? static_cast<int>(7 + r) : -1);
}
// The mode and register bits of an opcode for a mode (register 0 for the register modes).
constexpr uint32_t EaField(int mode) {
    return mode < 7 ? static_cast<uint32_t>(mode) << 3 : 0x38u | static_cast<uint32_t>(mode - 7);
}
constexpr bool ModeHasRegister(int mode) {
    return mode < 7;
}
constexpr bool IsMemoryMode(int mode) {
    return mode >= ModeInd && mode <= ModePcIndex;
}
constexpr bool IsAlterableMemory(int mode) {
    return mode >= ModeInd && mode <= ModeAbsL;
}
constexpr bool IsControlMode(int mode) {
    return mode == ModeInd || (mode >= ModeDisp && mode <= ModePcIndex);
}

// The MC68000 effective-address calculation time.
template <int M, int S> constexpr int EaCycles() {
    constexpr bool l = S == 4;
    switch (M) {
    case ModeInd:
    case ModePostInc: return l ? 8 : 4;
    case ModePreDec: return l ? 10 : 6;
    case ModeDisp: return l ? 12 : 8;
    case ModeIndex: return l ? 14 : 10;
    case ModeAbsW: return l ? 12 : 8;
    case ModeAbsL: return l ? 16 : 12;
    case ModePcDisp: return l ? 12 : 8;
    case ModePcIndex: return l ? 14 : 10;
    case ModeImm: return l ? 8 : 4;
    default: return 0;
    }
}

template <int S> inline uint32_t AddressStep(Exec& c, unsigned reg) {
    if constexpr (S == 1)
        return c.Cpu().ByteStep[reg & 7];
    else
        return S;
}

// The address of a memory operand (modes (An) to d8(PC,Xn)): consumes its extension words and applies
// the (An)+ / -(An) step.
template <int M, int S> inline uint32_t EaAddress(Exec& c, unsigned reg) {
    static_assert(M >= ModeInd && M <= ModePcIndex);
    if constexpr (M == ModeInd) {
        return An(c, reg);
    } else if constexpr (M == ModePostInc) {
        uint32_t& a = An(c, reg);
        const uint32_t address = a;
        a = address + AddressStep<S>(c, reg);
        return address;
    } else if constexpr (M == ModePreDec) {
        uint32_t& a = An(c, reg);
        a -= AddressStep<S>(c, reg);
        return a;
    } else if constexpr (M == ModeDisp) {
        return An(c, reg) + SignExtend16(Fetch16(c));
    } else if constexpr (M == ModeIndex) {
        return IndexAddress(c, An(c, reg));
    } else if constexpr (M == ModeAbsW) {
        return SignExtend16(Fetch16(c));
    } else if constexpr (M == ModeAbsL) {
        return Fetch32(c);
    } else if constexpr (M == ModePcDisp) {
        const uint32_t base = FetchAddress(c);
        return base + SignExtend16(Fetch16(c));
    } else {
        return IndexAddress(c, FetchAddress(c));
    }
}

// Reads an operand of any mode (the value, zero-extended from its size).
template <int M, int S> inline uint32_t EaRead(Exec& c, unsigned reg) {
    if constexpr (M == ModeDn) {
        return Dn(c, reg) & MaskOf<S>;
    } else if constexpr (M == ModeAn) {
        return An(c, reg) & MaskOf<S>;
    } else if constexpr (M == ModeImm) {
        if constexpr (S == 4)
            return Fetch32(c);
        else
            return Fetch16(c) & MaskOf<S>;
    } else {
        return Read<S>(c, EaAddress<M, S>(c, reg));
    }
}

// An operand that is read and then written back (data-alterable modes): the address is formed once.
template <int M, int S> struct EaOperand {
    uint32_t address;
    unsigned reg;
    EaOperand(Exec& c, unsigned r) : address(0), reg(r) {
        if constexpr (M != ModeDn && M != ModeAn) address = EaAddress<M, S>(c, r);
    }
    uint32_t Get(Exec& c) const {
        if constexpr (M == ModeDn)
            return Dn(c, reg) & MaskOf<S>;
        else if constexpr (M == ModeAn)
            return An(c, reg);
        else
            return Read<S>(c, address);
    }
    void Set(Exec& c, uint32_t value) const {
        if constexpr (M == ModeDn)
            SetDn<S>(c, reg, value);
        else if constexpr (M == ModeAn)
            An(c, reg) = value;
        else
            Write<S>(c, address, value);
    }
};

// Writes an operand of a data-alterable mode (a destination that is not read first).
template <int M, int S> inline void EaWrite(Exec& c, unsigned reg, uint32_t value) {
    if constexpr (M == ModeDn)
        SetDn<S>(c, reg, value);
    else if constexpr (M == ModeAn)
        An(c, reg) = value;
    else
        Write<S>(c, EaAddress<M, S>(c, reg), value);
}

// The address of a memory operand with no register changed: (An)+ and -(An) give the address and leave
// the step to the caller; the PC-relative modes count from a mapped window (the caller has checked it).
// The address register is given, and its number for the byte step.
template <int M, int S> inline uint32_t AddressUnchangedAt(Exec& c, uint32_t& an, unsigned reg) {
    if constexpr (M == ModeInd || M == ModePostInc) {
        return an;
    } else if constexpr (M == ModePreDec) {
        return an - AddressStep<S>(c, reg);
    } else if constexpr (M == ModeDisp) {
        return an + SignExtend16(Fetch16(c));
    } else if constexpr (M == ModeIndex) {
        return IndexAddress(c, an);
    } else if constexpr (M == ModePcDisp || M == ModePcIndex) {
        const uint32_t base =
            c.Cpu().Window->AddressBias + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.FetchPointer));
        if constexpr (M == ModePcDisp)
            return base + SignExtend16(Fetch16(c));
        else
            return IndexAddress(c, base);
    } else {
        return EaAddress<M, S>(c, reg);
    }
}
template <int M, int S> inline void StepAfterAt(Exec& c, uint32_t& an, unsigned reg, uint32_t address) {
    if constexpr (M == ModePostInc)
        an = address + AddressStep<S>(c, reg);
    else if constexpr (M == ModePreDec)
        an = address;
}
template <int M, int S> inline uint32_t AddressUnchanged(Exec& c, unsigned reg) {
    return AddressUnchangedAt<M, S>(c, An(c, reg), reg);
}
template <int M, int S> inline void StepAfter(Exec& c, unsigned reg, uint32_t address) {
    StepAfterAt<M, S>(c, An(c, reg), reg, address);
}

// The destination of a move whose source is done, through the hooks where they are needed, and the
// rest of the instruction.
// A handler whose only memory access is its source operand, read before anything else: the source's
// page is tested first, so that the body's own read of it (the same test again, which the compiler
// sees through) goes through the mapped page with no call; a source that the pages do not hold leaves
// the whole instruction to the full handler.
template <Body B, int M, int S> void SourceFirstTail(Exec& c, uint32_t opcode) {
    const uint8_t* start = c.FetchPointer;
    if constexpr (M == ModePcDisp || M == ModePcIndex) {
        if (__builtin_expect(!c.Cpu().Window->Linear, 0)) return SlowEntry<B>(c.Cpu(), start, c.Counter);
    }
    const uint32_t address = AddressUnchanged<M, S>(c, opcode & 7);
    uint32_t value;
    if (__builtin_expect(!ReadMapped<S>(c, address, value), 0))
        return SlowEntry<B>(c.Cpu(), start, c.Counter);
    c.FetchPointer = start;
    B(c, opcode);
    return Continue(c);
}
// The table entry of such a handler: register and immediate sources need no test.
template <Body B, int M, int S> constexpr M68kOpHandler SourceFirstEntry() {
    if constexpr (IsMemoryMode(M))
        return TailEntry<SourceFirstTail<B, M, S>>;
    else
        return Entry<B>;
}

// ---- condition codes -----------------------------------------------------------------------------
// The flag helpers take N, Z, V and C from the host's own flags where the host is an x86-64 (whose
// flag byte has sign, zero and carry where Flags keeps N, Z and C), and elsewhere move each condition
// with shifts from its bit in the result into its bit of Flags, without branches: the hot arithmetic
// handlers spend most of their time here.
template <int S> constexpr int SignShift = S * 8 - 1;
template <int S> inline uint8_t FlagsNZ(uint32_t result) {
#if defined(__x86_64__)
    // A test of the operand size: the host's sign and zero flags, loaded by LAHF, sit where Flags keeps
    // N and Z.
    uint32_t f;
    if constexpr (S == 1)
        asm("testb %b1, %b1\n\tlahf" : "=a"(f) : "r"(static_cast<uint8_t>(result)) : "cc");
    else if constexpr (S == 2)
        asm("testw %w1, %w1\n\tlahf" : "=a"(f) : "r"(static_cast<uint16_t>(result)) : "cc");
    else
        asm("testl %1, %1\n\tlahf" : "=a"(f) : "r"(result) : "cc");
    return static_cast<uint8_t>((f >> 8) & (M68kFlagN | M68kFlagZ));
#else
    result &= MaskOf<S>;
    return static_cast<uint8_t>(((result >> (SignShift<S> - 7)) & M68kFlagN) | ((result == 0) << 6));
#endif
}
// N, Z and V from the result and the overflow word (sign bit = V), C and X from the carry word.
template <int S> inline uint8_t FlagsFrom(uint32_t res, uint32_t overflow, uint32_t carry) {
    const uint32_t c = (carry >> SignShift<S>)&1;
    return static_cast<uint8_t>(FlagsNZ<S>(res) | (((overflow >> SignShift<S>)&1) << 3) | (c * 3));
}
// Flags of dst + src = res: N Z V C, with X = C.
template <int S> inline uint8_t FlagsAdd(uint32_t src, uint32_t dst, uint32_t res) {
    return FlagsFrom<S>(res, (src ^ res) & (dst ^ res), (src & dst) | (~res & (src | dst)));
}
// Flags of dst - src = res: N Z V C, with X = C.
template <int S> inline uint8_t FlagsSub(uint32_t src, uint32_t dst, uint32_t res) {
    return FlagsFrom<S>(res, (src ^ dst) & (res ^ dst), (src & ~dst) | (res & (src | ~dst)));
}
// The logical result flags: N and Z from the result, V and C cleared, X kept.
template <int S> inline void SetLogicFlags(Exec& c, uint32_t result) {
    uint8_t& flags = c.Context().Flags;
#if defined(__x86_64__)
    // X lives apart while instructions run, so the host's flag byte after a test goes into Flags as it
    // is: sign and zero where N and Z are, carry (clear) where C is, and bit 3 (V) always clear.
    // AH can be stored only through an address without a REX prefix: the instance's address is taken
    // in one of the eight legacy registers (where it mostly is already).
    constexpr size_t offset = offsetof(M68kCpu, Context) + offsetof(M68kContext, Flags);
    uint32_t f;
    if constexpr (S == 1)
        asm("testb %b2, %b2\n\tlahf\n\tmovb %%ah, %c4(%3)"
            : "=&a"(f), "=m"(flags)
            : "q"(static_cast<uint8_t>(result)), "R"(c.Instance), "i"(offset)
            : "cc");
    else if constexpr (S == 2)
        asm("testw %w2, %w2\n\tlahf\n\tmovb %%ah, %c4(%3)"
            : "=&a"(f), "=m"(flags)
            : "r"(static_cast<uint16_t>(result)), "R"(c.Instance), "i"(offset)
            : "cc");
    else
        asm("testl %2, %2\n\tlahf\n\tmovb %%ah, %c4(%3)"
            : "=&a"(f), "=m"(flags)
            : "r"(result), "R"(c.Instance), "i"(offset)
            : "cc");
    static_assert(M68kFlagN == 0x80 && M68kFlagZ == 0x40 && M68kFlagC == 0x01 && M68kFlagV == 0x08);
#else
    flags = FlagsNZ<S>(result);
#endif
}

// ---- arithmetic shared by the add, subtract, compare, negate and immediate families ------------------
// The source operand of a two-operand instruction. For the register modes bits 3-0 of the opcode (mode
// bit 3 and the register) index the sixteen registers, so one handler serves Dn and An sources.
template <int M, int S> inline uint32_t EaSource(Exec& c, uint32_t opcode) {
    if constexpr (M == ModeDn || M == ModeAn)
        return Rn(c, opcode) & MaskOf<S>;
    else
        return EaRead<M, S>(c, opcode & 7);
}
// The flags of dst + src or dst - src (operands zero-extended to their size) and the sized result.
#if defined(__x86_64__)
// The host's add or subtract of the operand size sets the same N, Z, V and C (C is the borrow of a
// subtract on both): its sign, zero and carry flags, loaded by LAHF, already sit where Flags keeps N, Z
// and C, and SETO puts the overflow flag in AL: one mask and one table load give N Z V C with X = C.
// The table is indexed by AH (sign, zero, carry) and AL (the overflow from SETO) with every other bit
// masked off, and holds N Z V C with X = C.
constexpr uint32_t kHostFlagsMask = 0xC101;
struct HostFlagsTable {
    uint8_t Entry[kHostFlagsMask + 1];
    constexpr HostFlagsTable() : Entry{} {
        for (uint32_t i = 0; i <= kHostFlagsMask; ++i) {
            if ((i & kHostFlagsMask) != i) continue;
            const bool carry = i & 0x100;
            Entry[i] = static_cast<uint8_t>(((i >> 8) & (M68kFlagN | M68kFlagZ)) |
                                            (carry ? M68kFlagC | M68kFlagX : 0) | ((i & 1) ? M68kFlagV : 0));
        }
    }
};
inline constexpr HostFlagsTable kHostFlags{};
// The host's add or subtract of the operand size; returns the host flags masked to the table index.
template <bool Sub, int S> inline uint32_t HostArithmetic(uint32_t dst, uint32_t src, uint32_t& res) {
    uint32_t r = dst, f;
    if constexpr (S == 1) {
        if constexpr (Sub)
            asm("subb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addb %b2, %b0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    } else if constexpr (S == 2) {
        if constexpr (Sub)
            asm("subw %w2, %w0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addw %w2, %w0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    } else {
        if constexpr (Sub)
            asm("subl %2, %0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
        else
            asm("addl %2, %0\n\tlahf\n\tseto %b1" : "+r"(r), "=a"(f) : "r"(src) : "cc");
    }
    res = r & MaskOf<S>;
    return f & kHostFlagsMask;
}
template <bool Sub, int S>
inline uint8_t ArithmeticFlags(Exec& c, uint32_t dst, uint32_t src, uint32_t& res) {
    return c.Cpu().HostFlags[HostArithmetic<Sub, S>(dst, src, res)];
}
#else
// The carry (or borrow) is the bit just above the operand in a wider sum, so it costs a shift.
template <bool Sub, int S> inline uint8_t ArithmeticFlags(Exec&, uint32_t dst, uint32_t src, uint32_t& res) {
    const uint64_t wide = Sub ? uint64_t{dst} - src : uint64_t{dst} + src;
    res = static_cast<uint32_t>(wide) & MaskOf<S>;
    const uint32_t overflow = Sub ? (src ^ dst) & (res ^ dst) : (src ^ res) & (dst ^ res);
    const uint32_t carry = static_cast<uint32_t>(wide >> (8 * S)) & 1;
    return static_cast<uint8_t>(FlagsNZ<S>(res) | (((overflow >> SignShift<S>)&1) << 3) | (carry * 3));
}
#endif
// dst + src or dst - src at size S (operands zero-extended); sets N Z V C and X = C.
template <bool Sub, int S> inline uint32_t AddSub(Exec& c, uint32_t dst, uint32_t src) {
    uint32_t res;
    const uint8_t f = ArithmeticFlags<Sub, S>(c, dst, src, res);
    c.Context().Flags = f;
    c.Cpu().FlagX = f;
    return res;
}
// The extended forms (ADDX, SUBX, NEGX): the old X enters as carry or borrow, and Z can only be
// cleared, so a chain over a multi-word value leaves Z set only when every part is zero.
template <bool Sub, int S> inline uint32_t AddSubExtended(Exec& c, uint32_t dst, uint32_t src) {
    const uint8_t old = c.Context().Flags;
    const uint32_t x = (c.Cpu().FlagX & M68kFlagX) ? 1 : 0;
    const uint32_t res = (Sub ? dst - src - x : dst + src + x) & MaskOf<S>;
    const uint8_t f = Sub ? FlagsSub<S>(src, dst, res) : FlagsAdd<S>(src, dst, res);
    c.Context().Flags = static_cast<uint8_t>(f & (old | ~M68kFlagZ));
    c.Cpu().FlagX = f;
    return res;
}
// The flags of dst - src with X kept; nothing is stored.
// (X lives apart while instructions run: Flags takes the result as it is.)
template <int S> inline void Compare(Exec& c, uint32_t dst, uint32_t src) {
    uint32_t res;
    c.Context().Flags = ArithmeticFlags<true, S>(c, dst, src, res);
}

// One of the sixteen conditions with the code fixed at compile time, for the handlers that have their
// condition built in (Bcc, DBcc, Scc to a data register); the same tests as M68kTestCondition.
template <unsigned Cond> inline bool ConditionHolds(uint8_t f) {
    const bool c = f & M68kFlagC, v = f & M68kFlagV, z = f & M68kFlagZ, n = f & M68kFlagN;
    if constexpr (Cond == 0)
        return true;
    else if constexpr (Cond == 1)
        return false;
    else if constexpr (Cond == 2)
        return !c && !z;
    else if constexpr (Cond == 3)
        return c || z;
    else if constexpr (Cond == 4)
        return !c;
    else if constexpr (Cond == 5)
        return c;
    else if constexpr (Cond == 6)
        return !z;
    else if constexpr (Cond == 7)
        return z;
    else if constexpr (Cond == 8)
        return !v;
    else if constexpr (Cond == 9)
        return v;
    else if constexpr (Cond == 10)
        return !n;
    else if constexpr (Cond == 11)
        return n;
    else if constexpr (Cond == 12)
        return n == v;
    else if constexpr (Cond == 13)
        return n != v;
    else if constexpr (Cond == 14)
        return !z && n == v;
    else
        return z || n != v;
}

// The same on the running instruction's Flags: the signed comparisons, which combine N and V, from
// the instance's table.
template <unsigned Cond> inline bool ConditionHolds(Exec& c) {
    const uint8_t f = c.Context().Flags;
    if constexpr (Cond >= 12)
        return c.Cpu().SignedConditions[Cond - 12][f] != 0;
    else
        return ConditionHolds<Cond>(f);
}

// Calls f(std::integral_constant<unsigned, C>{}) for every condition code C = 0..15.
template <typename F> inline void ForEachCondition(F&& f) {
    [&]<unsigned... Cs>(std::integer_sequence<unsigned, Cs...>) {
        (f(std::integral_constant<unsigned, Cs>{}), ...);
    }
    (std::make_integer_sequence<unsigned, 16>{});
}

inline bool Supervisor(const Exec& c) {
    return (c.Context().Sr & 0x2000) != 0;
}

// ---- SR and exceptions on the running instruction ---------------------------------------------------
// SR's condition codes from Flags and the X kept apart.
void PackFlagsWithX(M68kCpu& cpu, uint8_t x);
inline void M68kPackFlags(Exec& c) {
    PackFlagsWithX(c.Cpu(), c.Cpu().FlagX);
}
// After every write of SR by an instruction: a new mask may let a pending level in, so with anything
// pending the chain ends and M68kRun looks at the requests before the next instruction.
inline void M68kUnpackFlags(Exec& c) {
    ::M68kUnpackFlags(c.Cpu());
    if (c.Context().PendingInterrupts) EndChain(c);
}
void M68kRaiseException(Exec& c, uint32_t vector);
void M68kPrivilegeViolation(Exec& c, uint32_t opcode);
void M68kChkException(Exec& c);
void M68kTrapException(Exec& c, uint32_t opcode);
void M68kTrapvException(Exec& c);
void M68kDivideByZero(Exec& c);

// The same steps on the state stored in the record, for the callers outside a run.
template <int M, int S> inline uint32_t EaAddress(M68kCpu& cpu, unsigned reg) {
    Exec c(cpu);
    const uint32_t address = EaAddress<M, S>(c, reg);
    c.Store();
    return address;
}
inline void Branch(M68kCpu& cpu, int32_t displacement) {
    Exec c(cpu);
    Branch(c, displacement);
    c.Store();
}
inline void JumpTo(M68kCpu& cpu, uint32_t address) {
    Exec c(cpu);
    JumpTo(c, address);
    c.Store();
}
inline uint32_t FetchAddress(const M68kCpu& cpu) {
    return FetchAddress(cpu, cpu.FetchPointer);
}

// ---- table building ------------------------------------------------------------------------------
// Sets every opcode base | any combination of the bits in vary to the handler.
void SetOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, M68kOpHandler handler);
// Sets the opcodes of one addressing mode in bits 5-0 (every register for modes 0-6), combined with
// every value of the bits in vary.
inline void SetEaOpcodes(M68kOpHandler* table, uint32_t base, uint32_t vary, int mode,
                         M68kOpHandler handler) {
    SetOpcodes(table, base | EaField(mode), vary | (ModeHasRegister(mode) ? 7u : 0u), handler);
}
// The same for a MOVE destination field (mode bits 8-6, register bits 11-9).
constexpr uint32_t MoveDestField(int mode) {
    return mode < 7 ? static_cast<uint32_t>(mode) << 6 : (7u << 6) | (static_cast<uint32_t>(mode - 7) << 9);
}

// Calls f(std::integral_constant<int, M>{}) for every mode M = 0..11.
template <typename F> inline void ForEachMode(F&& f) {
    [&]<int... Ms>(std::integer_sequence<int, Ms...>) {
        (f(std::integral_constant<int, Ms>{}), ...);
    }
    (std::make_integer_sequence<int, ModeCount>{});
}

// Family installers, one per instruction group; each sets the opcodes of its group.
void InstallImmediateAndBit(M68kOpHandler* table);
void InstallMiscellaneous(M68kOpHandler* table);
void InstallProgramControl(M68kOpHandler* table);
void InstallMove(M68kOpHandler* table);
void InstallQuickSccDbcc(M68kOpHandler* table);
void InstallBranches(M68kOpHandler* table);
void InstallAddSub(M68kOpHandler* table);
void InstallCmpEor(M68kOpHandler* table);
void InstallOrAndExg(M68kOpHandler* table);
void InstallMulDiv(M68kOpHandler* table);
void InstallDecimal(M68kOpHandler* table);
void InstallShifts(M68kOpHandler* table);

} // namespace m68k
