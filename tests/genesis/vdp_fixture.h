// tests/genesis/vdp_fixture.h: a Genesis VDP with its memories allocated to their exact sizes (so the
// address sanitizer sees any access outside them), the tables built and the VDP freshly reset.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/picture.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_tables.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"

class VdpTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Control-port helpers.
    static void SetRegister(unsigned n, uint8_t value);
    // The two command words for access code (CD5-CD0) and a 16-bit address.
    static uint16_t FirstWord(uint8_t code, uint32_t address);
    static uint16_t SecondWord(uint8_t code, uint32_t address);
    static void Command(uint8_t code, uint32_t address);
    static void WriteData(uint16_t value) { VdpWritePort(0, value); }
    static uint16_t ReadData() { return VdpReadPort(0); }
    static uint16_t ReadStatus() { return VdpReadPort(4); }

    // The main 68000 with `cycles` whole cycles left in the line.
    static void SetCyclesLeft(int cycles);
    static int32_t CyclesLeft() { return M68kMainCpu.Context.CycleCounter; }
    static uint8_t& Requests() { return M68kMainCpu.Context.PendingInterrupts; }

    static uint16_t VramWord(uint32_t a) { return static_cast<uint16_t>(Vram[a] << 8 | Vram[a + 1]); }
    static uint16_t CramWord(unsigned entry) {
        return static_cast<uint16_t>(Cram[2 * entry] << 8 | Cram[2 * entry + 1]);
    }
    static uint32_t Colour(int bank, unsigned entry) { return ColourTable[bank * 64 + entry]; }

    std::vector<uint8_t> vram_, rom_, workRam_;
};
