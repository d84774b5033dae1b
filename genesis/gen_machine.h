// genesis/gen_machine.h: the Genesis machine: its memories, power-up and resets, the 68000 and Z80
// memory maps, the Z80 bus, and the frame loop.
#pragma once
#include <cstdint>

#include "genesis/genesis_memory.h"

// ---- memories ------------------------------------------------------------------------------------------
constexpr uint32_t kZ80RamSize = 0x2004; // 8 KB and four guard bytes (a jump to 0 at 0x2000)
extern uint8_t* Z80Ram;
// The I/O area 0xA10000-0xA1001F, one byte per even address; byte 0 is the version byte.
extern uint8_t IoRegisters[32];
inline uint8_t& IoVersion = IoRegisters[0];
// Half 0: the boot ROM (or the cartridge's first 2 KB); half 1: the cartridge's first 2 KB.
extern uint8_t BootRomOverlay[4096];

// ---- power-up and resets ---------------------------------------------------------------------------------
int GenPowerUp(uint8_t country, uint8_t rateIndex, int power);
void GenHardReset();
void GenSoftReset();
void GenInstallHandlers();
// Frees the memories (the host's machine stop); the next power-up allocates them afresh.
void GenFreeMemories();

// ---- the 68000 map
// -----------------------------------------------------------------------------------------
uint8_t GenM68kRead8(uint32_t address);
uint16_t GenM68kRead16(uint32_t address);
uint32_t GenM68kRead32(uint32_t address);
void GenM68kWrite8(uint32_t address, uint8_t value);
void GenM68kWrite16(uint32_t address, uint16_t value);
void GenM68kWrite32(uint32_t address, uint32_t value);
const uint8_t* GenM68kAddressToPointer(uint32_t address);
uint32_t GenM68kPointerToAddress(const uint8_t* pointer);

// ---- the Z80 map and bus
// -------------------------------------------------------------------------------------
uint8_t GenZ80Read8(uint16_t address);
void GenZ80Write8(uint16_t address, uint8_t value);
uint16_t GenZ80Read16(uint16_t address);
void GenZ80Write16(uint16_t address, uint16_t value);
uint8_t GenZ80PortIn(uint16_t port);
void GenZ80PortOut(uint16_t port, uint8_t value);
const uint8_t* GenZ80AddressToPointer(uint16_t address);
uint16_t GenZ80PointerToAddress(const uint8_t* pointer);
// Declares the Z80 RAM and its mirror (0x0000-0x3FFF) to the core as plain pages, for the Z80 hooks
// installed now, whose map there must be the one above; nothing changes while the declaration holds.
void GenDeclareZ80RamPages();
void GenZ80LinePosition();
void GenUpdateZ80Bus();
void GenRunZ80Line();

// ---- the frame
// -----------------------------------------------------------------------------------------------
extern uint8_t VdpHintCounter; // display line of the next line interrupt; 0xFF when none is due
void GenRunFrame();
