// MOVE and MOVEA: one handler per operand size, source mode and destination mode. The source is
// evaluated completely (extension words, read, (An)+ / -(An) update) before the destination address is
// formed from the registers as they then stand.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

// The source value (a register source whole: only its low S bytes are used). The word and long Dn and
// An sources share one handler that takes opcode bits 3-0 as an index into the sixteen registers; a
// byte source is never an address register.
template <int M, int S> inline uint32_t MoveSource(Exec& c, uint32_t opcode) {
    if constexpr (M == ModeDn) {
        return Rn(c, opcode);
    } else if constexpr (M == ModePreDec && S == 4) {
        // A long read below An is two word reads, the low word first; An drops by 4 after both.
        uint32_t& a = An(c, opcode);
        const uint32_t value = ReadLongLowWordFirst(c, a - 4);
        a -= 4;
        return value;
    } else {
        return EaRead<M, S>(c, opcode & 7);
    }
}

template <int M, int S> inline void MoveDestination(Exec& c, unsigned reg, uint32_t value) {
    if constexpr (M == ModePreDec && S == 4) {
        // A long write below An is two word writes, the low word first. An drops by 4 (no hook sees it
        // before both writes are done, so it drops first and nothing is kept across them).
        uint32_t& a = An(c, reg);
        a -= 4;
        WriteLongLowWordFirst(c, a, value);
    } else {
        EaWrite<M, S>(c, reg, value);
    }
}

// A -(An) destination costs the same as (An).
template <int M, int S> constexpr int DestinationCycles() {
    return EaCycles < M == ModePreDec ? ModeInd : M, S > ();
}

// The destination's fields are read from c.Opcode() after the source, and the condition codes are set
// before the destination is written (no hook sees them): nothing is kept across a hook call.
template <int S, int SM, int DM> void Move(Exec& c, uint32_t opcode) {
    const uint32_t value = MoveSource<SM, S>(c, opcode);
    const unsigned dreg = (c.Opcode() >> 9) & 7;
    if constexpr (DM == ModeAn) {
        // MOVEA: all 32 bits of An, a word sign-extended; the condition codes stay.
        An(c, dreg) = SignExtend<S>(value);
        Charge<4 + EaCycles<SM, S>()>(c);
    } else {
        SetLogicFlags<S>(c, value);
        MoveDestination<DM, S>(c, dreg, value);
        Charge<4 + EaCycles<SM, S>() + DestinationCycles<DM, S>()>(c);
    }
}

// The extension words of a source operand.
template <int M, int S> constexpr int ExtensionBytes() {
    switch (M) {
    case ModeDisp:
    case ModeIndex:
    case ModeAbsW:
    case ModePcDisp:
    case ModePcIndex: return 2;
    case ModeAbsL: return 4;
    case ModeImm: return S == 4 ? 4 : 2;
    default: return 0;
    }
}

// (The opcode word is read again, from before the source's extension words.)
template <int S, int SM, int DM>
[[gnu::noinline]] void MoveDestinationThroughHooks(M68kCpu& cpu, const uint8_t* fetch, int32_t counter,
                                                   uint32_t value) {
    const uint32_t word = HostWord(fetch - 2 - ExtensionBytes<SM, S>());
    Exec c(cpu, fetch, counter);
    c.Word = word;
    SetLogicFlags<S>(c, value);
    MoveDestination<DM, S>(c, (OpcodeOfHostWord(word) >> 9) & 7, value);
    Charge<4 + EaCycles<SM, S>() + DestinationCycles<DM, S>()>(c);
    Continue(c);
}

// The table's handler (through TailEntry): both operands through mapped pages with no call; a source
// that is not leaves the whole instruction to Move, a destination that is not leaves the rest.
template <int S, int SM, int DM> void MoveTail(Exec& c, uint32_t opcode) {
    uint32_t value;
    if constexpr (SM == ModeDn || SM == ModeImm) {
        value = MoveSource<SM, S>(c, opcode);
    } else {
        const uint8_t* start = c.FetchPointer;
        if constexpr (SM == ModePcDisp || SM == ModePcIndex) {
            if (__builtin_expect(!c.Cpu().Window->Linear, 0))
                return SlowEntry<Move<S, SM, DM>>(c.Cpu(), start, c.Counter);
        }
        const uint32_t address = AddressUnchanged<SM, S>(c, opcode & 7);
        if (__builtin_expect(!ReadMapped<S>(c, address, value), 0))
            return SlowEntry<Move<S, SM, DM>>(c.Cpu(), start, c.Counter);
        StepAfter<SM, S>(c, opcode & 7, address);
    }
    // The destination register's number is wanted only for a byte step.
    const unsigned dreg = (opcode >> 9) & 7;
    if constexpr (DM == ModeAn) {
        AnHigh(c) = SignExtend<S>(value);
        Charge<4 + EaCycles<SM, S>()>(c);
    } else if constexpr (DM == ModeDn) {
        SetLow<S>(DnHigh(c), value);
        SetLogicFlags<S>(c, value);
        Charge<4 + EaCycles<SM, S>()>(c);
    } else {
        const uint8_t* destination = c.FetchPointer;
        uint32_t& an = AnHigh(c);
        const uint32_t address = AddressUnchangedAt<DM, S>(c, an, dreg);
        if (__builtin_expect(!WriteMapped<S>(c, address, value), 0))
            return MoveDestinationThroughHooks<S, SM, DM>(c.Cpu(), destination, c.Counter, value);
        StepAfterAt<DM, S>(c, an, dreg, address);
        SetLogicFlags<S>(c, value);
        Charge<4 + EaCycles<SM, S>() + DestinationCycles<DM, S>()>(c);
    }
    return Continue(c);
}

template <int S> void InstallSize(M68kOpHandler* table) {
    constexpr uint32_t line = S == 1 ? 0x1000 : S == 2 ? 0x3000 : 0x2000;
    ForEachMode([&](auto sm) {
        constexpr int SM = decltype(sm)::value;
        // An sources go to the Dn handler (word, long) or stay illegal (byte).
        if constexpr (SM != ModeAn) {
            ForEachMode([&](auto dm) {
                constexpr int DM = decltype(dm)::value;
                if constexpr (DM <= ModeAbsL && !(S == 1 && DM == ModeAn)) {
                    uint32_t vary = (ModeHasRegister(SM) ? 7u : 0u) | (ModeHasRegister(DM) ? 0x0E00u : 0u);
                    if (SM == ModeDn && S != 1) vary |= 8u;
                    SetOpcodes(table, line | EaField(SM) | MoveDestField(DM), vary,
                               TailEntry<MoveTail<S, SM, DM>>);
                }
            });
        }
    });
}

} // namespace

void InstallMove(M68kOpHandler* table) {
    InstallSize<1>(table);
    InstallSize<2>(table);
    InstallSize<4>(table);
}

} // namespace m68k
