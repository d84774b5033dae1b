// genesis/vdp_internal.h: what the VDP's own files share and nothing else uses.
#pragma once
#include <cstdint>

#include "cpu68k/m68k.h"

// Main 68000 request bits that the VDP raises and withdraws.
constexpr uint8_t kLevel4Request = 0x10; // line interrupt
constexpr uint8_t kLevel6Request = 0x40; // frame interrupt
constexpr uint8_t kBusHold = 0x80;       // DMA holds the bus

// WindowTop and WindowBottom from register 18 and the latched display height.
void VdpDeriveWindowRows();

// The DMA length registers 19-20: 0 stands for 65,536 words.
uint32_t VdpDmaLength();
// Second command word with DMA requested: register 23 chooses a 68000 transfer, a fill or a copy.
void VdpStartDma();
// A data-port write while a fill is pending.
void VdpFillVram(uint16_t value);
