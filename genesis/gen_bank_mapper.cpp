#include "genesis/gen_bank_mapper.h"

#include <algorithm>
#include <cstring>

#include "common/shared_state.h"

uint8_t CartBankRegisters[kCartBankSlots] = {0, 1, 2, 3, 4, 5, 6, 7};

namespace {

constexpr uint32_t kRegisterBase = 0xA130F1; // register n at kRegisterBase + 2n; n = 0 is SramControl

// Fills a slot with a bank. The part of the bank that lies beyond the image (a bank number past its end,
// or the tail of a last, partial bank) reads as an empty bus, all ones.
void CopyBank(int slot, uint8_t bank) {
    uint8_t* dest = RomImage + static_cast<uint32_t>(slot) * kCartBankSize;
    const uint32_t start = bank * kCartBankSize;
    const uint32_t present = start < RomSize ? std::min(kCartBankSize, RomSize - start) : 0;
    if (present) std::memcpy(dest, LargeRomImage + start, present);
    std::memset(dest + present, 0xFF, kCartBankSize - present);
}

} // namespace

void CartWriteBankRegister(uint32_t address, uint8_t value) {
    if (!LargeRomImage || !RomImage) return;
    const uint32_t a = address & 0xFFFFFF;
    if (a <= kRegisterBase || a > kRegisterBase + 2 * (kCartBankSlots - 1) || ((a - kRegisterBase) & 1))
        return;
    const int slot = static_cast<int>((a - kRegisterBase) / 2);
    if (CartBankRegisters[slot] == value) return;
    CartBankRegisters[slot] = value;
    CopyBank(slot, value);
}
