/*
 * Gives each test zeroed memories and freshly set shared state, with the global pointers aimed
 * into the fixture's own vectors from SetUp until TearDown, plus helpers that drive the control
 * port.
 */
#include "tests/genesis/vdp_fixture.h"

#include <cstring>

void VdpTest::SetUp() {
    // Static, so the tables are built once per process and shared by later tests.
    static bool tablesBuilt = false;
    if (!tablesBuilt) {
        GenBuildTables();
        tablesBuilt = true;
    }
    vram_.assign(kVramSize, 0);
    rom_.assign(kRomImageSize, 0);
    workRam_.assign(kWorkRamSize, 0);
    // Taken after the assigns, which may move the storage.
    Vram = vram_.data();
    RomImage = rom_.data();
    WorkRam = workRam_.data();
    std::memset(Cram, 0, sizeof Cram);
    std::memset(Vsram, 0, sizeof Vsram);
    VdpScdDmaSources = VdpScdDmaSourcesRecord{};
    M68kMainCpu.Context = M68kContext{};
    CurrentMachine = MachineKind::Genesis;
    DisplayFormat = 0;
    SkipRender = 0;
    FrameLine = 0;
    LinePaletteCursor = 0;
    LineBufferCursor = 0;
    VdpReset();
}

void VdpTest::TearDown() {
    // The vectors die with the fixture object, so the globals must not outlive them.
    Vram = nullptr;
    RomImage = nullptr;
    WorkRam = nullptr;
}

void VdpTest::SetRegister(unsigned n, uint8_t value) {
    VdpWritePort(4, static_cast<uint16_t>(0x8000 | (n & 0x1F) << 8 | value));
}

uint16_t VdpTest::FirstWord(uint8_t code, uint32_t address) {
    return static_cast<uint16_t>((code & 3) << 14 | (address & 0x3FFF));
}

uint16_t VdpTest::SecondWord(uint8_t code, uint32_t address) {
    // Code 5 at 0xC010 gives 0x4010, then 0x0013.
    return static_cast<uint16_t>((code >> 2 & 0x0F) << 4 | (address >> 14 & 3));
}

void VdpTest::Command(uint8_t code, uint32_t address) {
    VdpWritePort(4, FirstWord(code, address));
    VdpWritePort(4, SecondWord(code, address));
}

void VdpTest::SetCyclesLeft(int cycles) {
    // Whole cycles sit above 16 low bits; multiplying also handles negative counts.
    M68kMainCpu.Context.CycleCounter = cycles * 65536;
    M68kMainCpu.Context.CyclesAfterSlice = 0;
}
