// Line B: CMP, CMPA and CMPM, which subtract as SUB does but keep X and store nothing, and EOR from a
// data register.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

// CMP <ea>,Dr.
template <int S, int M> void CompareDataRegister(Exec& c, uint32_t opcode) {
    const uint32_t src = EaSource<M, S>(c, opcode);
    Compare<S>(c, DnHigh(c) & MaskOf<S>, src);
    Charge<(S == 4 ? 6 : 4) + EaCycles<M, S>()>(c);
}

// CMPA <ea>,Ar: on 32 bits, a word source sign-extended; the source's step happens first.
template <int S, int M> void CompareAddressRegister(Exec& c, uint32_t opcode) {
    const uint32_t src = SignExtend<S>(EaSource<M, S>(c, opcode));
    Compare<4>(c, AnHigh(c), src);
    Charge<6 + EaCycles<M, S>()>(c);
}

// CMPM (Ay)+,(Ax)+: the source is read and stepped before the destination address is taken.
template <int S> void CompareMemory(Exec& c, uint32_t opcode) {
    const uint32_t src = Read<S>(c, EaAddress<ModePostInc, S>(c, opcode & 7));
    const uint32_t dst = Read<S>(c, EaAddress<ModePostInc, S>(c, (opcode >> 9) & 7));
    Compare<S>(c, dst, src);
    Charge<S == 4 ? 20 : 12>(c);
}

// EOR Dr,<ea> (a data register or alterable memory: one read, one write).
template <int S, int M> void ExclusiveOr(Exec& c, uint32_t opcode) {
    const EaOperand<M, S> dst(c, opcode & 7);
    const uint32_t result = dst.Get(c) ^ (DnHigh(c) & MaskOf<S>);
    dst.Set(c, result);
    SetLogicFlags<S>(c, result);
    Charge<(M == ModeDn ? (S == 4 ? 8 : 4) : (S == 4 ? 12 : 8)) + EaCycles<M, S>()>(c);
}

template <int S> void InstallSize(M68kOpHandler* table) {
    constexpr uint32_t kRegister = 0x0E00;
    constexpr uint32_t sizeField = S == 1 ? 0 : S == 2 ? 1 : 2;
    const uint32_t compare = 0xB000 | (sizeField << 6);
    const uint32_t eor = 0xB000 | ((4 + sizeField) << 6);
    const uint32_t compareAddress = 0xB000 | ((S == 2 ? 3u : 7u) << 6);
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        constexpr int Source = M == ModeAn ? ModeDn : M;
        if constexpr (M != ModeAn || S != 1) {
            SetEaOpcodes(table, compare, kRegister, M,
                         SourceFirstEntry<CompareDataRegister<S, Source>, Source, S>());
        }
        if constexpr (S != 1) {
            SetEaOpcodes(table, compareAddress, kRegister, M,
                         SourceFirstEntry<CompareAddressRegister<S, Source>, Source, S>());
        }
        if constexpr (M == ModeDn || IsAlterableMemory(M)) {
            SetEaOpcodes(table, eor, kRegister, M, Entry<ExclusiveOr<S, M>>);
        }
    });
    SetOpcodes(table, eor | 0x08, kRegister | 7, Entry<CompareMemory<S>>);
}

} // namespace

void InstallCmpEor(M68kOpHandler* table) {
    InstallSize<1>(table);
    InstallSize<2>(table);
    InstallSize<4>(table);
}

} // namespace m68k
