// ADD, ADDA, ADDX (line D) and SUB, SUBA, SUBX (line 9). The two lines are twins: the same opcode bits
// 11-0 select the same form, addressing and cost, with addition in place of subtraction.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

// Long operations toward a register cost 2 more with a register or immediate source.
template <int M> constexpr int LongToRegisterBase = (M == ModeDn || M == ModeAn || M == ModeImm) ? 8 : 6;

// ADD, SUB <ea>,Dr.
template <bool Sub, int S, int M> void ToDataRegister(Exec& c, uint32_t opcode) {
    const uint32_t src = EaSource<M, S>(c, opcode);
    uint32_t& d = DnHigh(c);
    SetLow<S>(d, AddSub<Sub, S>(c, d & MaskOf<S>, src));
    Charge<(S == 4 ? LongToRegisterBase<M> : 4) + EaCycles<M, S>()>(c);
}

// ADDA, SUBA <ea>,Ar: all 32 bits, a word source sign-extended, the flags untouched. The source's
// (An)+ / -(An) step happens before Ar is read.
template <bool Sub, int S, int M> void ToAddressRegister(Exec& c, uint32_t opcode) {
    const uint32_t src = SignExtend<S>(EaSource<M, S>(c, opcode));
    uint32_t& a = AnHigh(c);
    a = Sub ? a - src : a + src;
    Charge<(S == 4 ? LongToRegisterBase<M> : 8) + EaCycles<M, S>()>(c);
}

// ADD, SUB Dr,<ea>: one read and one write at the same address.
template <bool Sub, int S, int M> void ToMemory(Exec& c, uint32_t opcode) {
    const EaOperand<M, S> dst(c, opcode & 7);
    dst.Set(c, AddSub<Sub, S>(c, dst.Get(c), DnHigh(c) & MaskOf<S>));
    Charge<(S == 4 ? 12 : 8) + EaCycles<M, S>()>(c);
}

// ADDX, SUBX Dy,Dx.
template <bool Sub, int S> void ExtendedRegisters(Exec& c, uint32_t opcode) {
    const unsigned x = (opcode >> 9) & 7;
    SetDn<S>(c, x, AddSubExtended<Sub, S>(c, Dn(c, x) & MaskOf<S>, Dn(c, opcode) & MaskOf<S>));
    Charge<S == 4 ? 8 : 4>(c);
}

// ADDX, SUBX -(Ay),-(Ax): source first, each register decremented just before its read.
template <bool Sub, int S> void ExtendedMemory(Exec& c, uint32_t opcode) {
    const uint32_t src = Read<S>(c, EaAddress<ModePreDec, S>(c, opcode & 7));
    const uint32_t address = EaAddress<ModePreDec, S>(c, (opcode >> 9) & 7);
    Write<S>(c, address, AddSubExtended<Sub, S>(c, Read<S>(c, address), src));
    Charge<S == 4 ? 30 : 18>(c);
}

template <bool Sub, int S> void InstallSize(M68kOpHandler* table, uint32_t line) {
    constexpr uint32_t kRegister = 0x0E00;
    constexpr uint32_t sizeField = S == 1 ? 0 : S == 2 ? 1 : 2;
    const uint32_t toRegister = line | (sizeField << 6);
    const uint32_t toMemory = line | ((4 + sizeField) << 6);
    const uint32_t toAddress = line | ((S == 2 ? 3u : 7u) << 6);
    ForEachMode([&](auto m) {
        constexpr int M = decltype(m)::value;
        // Dn and An sources share the handler that indexes the sixteen registers.
        constexpr int Source = M == ModeAn ? ModeDn : M;
        if constexpr (M != ModeAn || S != 1) {
            SetEaOpcodes(table, toRegister, kRegister, M,
                         SourceFirstEntry<ToDataRegister<Sub, S, Source>, Source, S>());
        }
        if constexpr (S != 1)
            SetEaOpcodes(table, toAddress, kRegister, M,
                         SourceFirstEntry<ToAddressRegister<Sub, S, Source>, Source, S>());
        if constexpr (IsAlterableMemory(M))
            SetEaOpcodes(table, toMemory, kRegister, M, Entry<ToMemory<Sub, S, M>>);
    });
    SetOpcodes(table, toMemory, kRegister | 7, Entry<ExtendedRegisters<Sub, S>>);
    SetOpcodes(table, toMemory | 0x08, kRegister | 7, Entry<ExtendedMemory<Sub, S>>);
}

template <bool Sub> void InstallLine(M68kOpHandler* table, uint32_t line) {
    InstallSize<Sub, 1>(table, line);
    InstallSize<Sub, 2>(table, line);
    InstallSize<Sub, 4>(table, line);
}

} // namespace

void InstallAddSub(M68kOpHandler* table) {
    InstallLine<true>(table, 0x9000);
    InstallLine<false>(table, 0xD000);
}

} // namespace m68k
