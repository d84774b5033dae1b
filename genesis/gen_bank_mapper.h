// genesis/gen_bank_mapper.h: the mapper of cartridges over 4 MB: eight 512 KB slots of the cartridge
// window, each filled with a bank of LargeRomImage chosen by a register at 0xA130F3 + 2 (n - 1).
#pragma once
#include <cstdint>

constexpr uint32_t kCartBankSize = 0x80000;
constexpr int kCartBankSlots = 8;

// The bank last copied into each slot; slot 0 has no register and always holds bank 0.
extern uint8_t CartBankRegisters[kCartBankSlots];

// A byte write of the 68000 (or of the Z80 through its bank window) to 0xA10020-0xBFFFFF that the memory
// map does not decode itself.
void CartWriteBankRegister(uint32_t address, uint8_t value);
