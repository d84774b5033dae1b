// The direct pages of the three CPUs: in every memory mode they give exactly what the hooks give, a
// register write that moves memory is seen by the very next access, protected PRG-RAM stays protected,
// and random programs end in the same machine with the pages as without them.
#include <cstring>
#include <random>
#include <vector>

#include "common/segacd_settings.h"
#include "common/segacd_shared.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"
#include "scd_fixture_support.h"
#include "segacd/cdc.h"
#include "segacd/pcm.h"
#include "segacd/scd_machine.h"
#include "tests/case_names.h"
#include "z80/z80.h"

namespace {

using TaloCaseNames::PrintTo;

// Big-endian words into a memory.
void Put(uint8_t* at, std::initializer_list<uint16_t> words) {
    for (const uint16_t w : words) {
        *at++ = static_cast<uint8_t>(w >> 8);
        *at++ = static_cast<uint8_t>(w);
    }
}

class ScdPagesTest : public ScdMachineTest {
  protected:
    void SetUp() override {
        ScdMachineTest::SetUp();
        ScdDirectPages = 1;
        PowerUpBare();
    }
    void TearDown() override {
        ScdDirectPages = 1;
        PerfectSync = 0;
        ScdMachineTest::TearDown();
    }
    // The main CPU waits in work RAM with interrupts masked.
    static void ParkMain() {
        Put(WorkRam + 0x0F00, {0x60FE}); // bra.s *
        M68kMainCpu.Context.Sr = 0x2700;
        M68kMainCpu.Context.Regs[15] = 0xFFFE00;
        M68kSetPc(M68kMainCpu, 0xFF0F00);
    }
    // The sub CPU starts at pc with its stack high in PRG-RAM, released from reset.
    static void StartSub(uint32_t pc) {
        Put(PrgRam, {0x0007, 0xF000, static_cast<uint16_t>(pc >> 16), static_cast<uint16_t>(pc)});
        ScdMainWriteByte(0xA12001, 0x00);
        ScdMainWriteByte(0xA12001, 0x01);
    }
};

// ---- every mapped page against the hooks ----------------------------------------------------------------

struct Write {
    bool sub;
    uint32_t address;
    uint8_t value;
};
struct ModeCase {
    const char* name;
    std::vector<Write> writes; // register writes through the hooks, from the reset state
    // What the pages must hold afterwards (null: on the hooks).
    uint8_t* (*mainWindow)();  // main 0x020000 read page
    uint8_t* (*mainWordRam)(); // main 0x200000 read page
    uint8_t* (*subWordRam)();  // sub 0x080000 read page
    uint8_t* (*subBank)();     // sub 0x0C0000 read page
    uint32_t firstSubWritable; // the first sub PRG-RAM page with a write page
};
uint8_t* None() {
    return nullptr;
}
uint8_t* Bank0() {
    return PrgRam;
}
uint8_t* Bank2() {
    return PrgRam + 0x40000;
}
uint8_t* Whole() {
    return WordRam2M;
}
uint8_t* Half0() {
    return WordRam1M;
}
uint8_t* Half1() {
    return WordRam1M + kWordRam1MBankBytes;
}

const ModeCase kModeCases[] = {
    {"reset_main_holds_2m", {}, Bank0, Whole, None, None, 0},
    {"prg_bank2_protected_32k",
     {{false, 0xA12003, 0x81}, {false, 0xA12002, 0x80}},
     Bank2,
     Whole,
     None,
     None,
     1},
    {"protection_lifted", {{false, 0xA12002, 0xFF}, {false, 0xA12002, 0x00}}, Bank0, Whole, None, None, 0},
    {"2m_given_to_sub", {{false, 0xA12003, 0x02}}, Bank0, None, Whole, Whole, 0},
    {"2m_returned", {{false, 0xA12003, 0x02}, {true, 0xFF8003, 0x01}}, Bank0, Whole, None, None, 0},
    {"1m_ret0", {{true, 0xFF8003, 0x04}}, Bank0, Half0, None, Half1, 0},
    {"1m_ret1", {{true, 0xFF8003, 0x04}, {true, 0xFF8003, 0x05}}, Bank0, Half1, None, Half0, 0},
    {"1m_back_to_2m_sub_holds",
     {{true, 0xFF8003, 0x05}, {true, 0xFF8003, 0x00}},
     Bank0,
     None,
     Whole,
     Whole,
     0},
};

class PageModeTest : public ScdPagesTest, public testing::WithParamInterface<ModeCase> {};

// Every mapped page, at a spread of offsets: reads give the hooks' bytes, a write through the hooks shows
// in the write page, and fetch pages point where AddressToPointer does and count addresses linearly.
void CheckAgainstHooks(M68kCpu& cpu, std::mt19937& random) {
    const M68kHandlerTable& h = cpu.Handlers;
    const uint32_t offsets[5] = {0, 1, 0x1235, 0x8000, 0xFFFF};
    for (uint32_t p = 0; p < M68kPageCount; ++p) {
        for (const uint32_t o : offsets) {
            const uint32_t a = (p << M68kPageShift) | o;
            if (const uint8_t* r = M68kReadPage(cpu, p)) {
                EXPECT_EQ(r[o], h.read8(a)) << std::hex << a;
                // Words at odd addresses too: the core reads both bytes from the page.
                if (o < M68kPageSize - 1) {
                    EXPECT_EQ(h.read16(a), (r[o] << 8) | r[o + 1]) << std::hex << a;
                }
            }
            if (uint8_t* w = M68kWritePage(cpu, p)) {
                const auto v = static_cast<uint8_t>(w[o] ^ (1 + random() % 255));
                h.write8(a, v);
                EXPECT_EQ(w[o], v) << "write page at " << std::hex << a;
                EXPECT_EQ(h.read8(a), v) << std::hex << a;
            }
            const M68kFetchWindow* window = M68kFetchPageWindow(cpu, p);
            if (const uint8_t* fetch = M68kFetchPageHost(cpu, p)) {
                EXPECT_EQ(fetch + o, h.AddressToPointer(a)) << std::hex << a;
                const uint8_t* host = fetch + o;
                EXPECT_EQ(window->AddressBias + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host)),
                          h.PointerToAddress(host))
                    << std::hex << a;
                EXPECT_LE(host, window->End);
            }
        }
    }
}

TEST_P(PageModeTest, PagesGiveWhatTheHooksGive) {
    const ModeCase& c = GetParam();
    ScdInstallHandlers();
    for (const Write& w : c.writes)
        (w.sub ? ScdSubWriteByte : ScdMainWriteByte)(w.address, w.value);
    std::mt19937 random(7);
    for (uint8_t* block : {PrgRam, WordRam2M, WordRam1M, WorkRam, RomImage})
        for (uint32_t i = 0; i < kWorkRamSize; ++i)
            block[i] = static_cast<uint8_t>(random());
    EXPECT_EQ(M68kReadPage(M68kMainCpu, 0x02), c.mainWindow());
    EXPECT_EQ(M68kReadPage(M68kMainCpu, 0x20), c.mainWordRam());
    EXPECT_EQ(M68kReadPage(M68kMainCpu, 0x22), (c.mainWordRam() == WordRam2M ? WordRam2M + 0x20000 : nullptr))
        << "the cell image stays on the hooks";
    EXPECT_EQ(M68kReadPage(M68kSubCpu, 0x08), c.subWordRam());
    EXPECT_EQ(M68kReadPage(M68kSubCpu, 0x0C), c.subBank()) << "2M repeats its first half at 0x0C0000";
    for (uint32_t p = 0; p < 8; ++p)
        EXPECT_EQ(M68kWritePage(M68kSubCpu, p) != nullptr, p >= c.firstSubWritable) << "PRG-RAM page " << p;
    EXPECT_EQ(M68kWritePage(M68kMainCpu, 0x00), nullptr) << "the BIOS is read-only";
    CheckAgainstHooks(M68kMainCpu, random);
    CheckAgainstHooks(M68kSubCpu, random);
    for (uint32_t n = 0; n < 0x4000 / Z80AddressPage; ++n) {
        ASSERT_NE(Z80MemoryPages.Read[n], nullptr);
        EXPECT_EQ(Z80MemoryPages.Read[n][0x3FF],
                  ScdZ80ReadByte(static_cast<uint16_t>(n * Z80AddressPage + 0x3FF)));
    }
    EXPECT_TRUE(Z80PagesOwned());
}

INSTANTIATE_TEST_SUITE_P(Modes, PageModeTest, testing::ValuesIn(kModeCases), TaloCaseNames::CaseName());

// ---- a register write seen by the next access -----------------------------------------------------------

// moveq #id, d1; rts at the routine's place, and the data word beside it.
void PlantRoutine(uint8_t* at, uint8_t id, uint16_t data) {
    Put(at + 0x100, {static_cast<uint16_t>(0x7200 | id), 0x4E75});
    Put(at + 0x200, {data});
}

// Reads the data word into D2, calls the routine, keeps its D1 in D6; writes the register byte; reads into
// D3, calls again and keeps D1 in D7; then waits.
void PlantSwapProgram(uint8_t* at, uint32_t window, uint32_t reg, uint8_t value) {
    const auto hi = [](uint32_t a) { return static_cast<uint16_t>(a >> 16); };
    const auto lo = [](uint32_t a) { return static_cast<uint16_t>(a); };
    Put(at, {0x3439, hi(window + 0x200), lo(window + 0x200), 0x4EB9, hi(window + 0x100), lo(window + 0x100),
             0x2C01, 0x13FC, value, hi(reg), lo(reg), 0x3639, hi(window + 0x200), lo(window + 0x200), 0x4EB9,
             hi(window + 0x100), lo(window + 0x100), 0x2E01, 0x60FE});
}

// What the swap program left: the first routine and data word before the write, the second after it.
void ExpectSwapSeen(M68kContext& x) {
    EXPECT_EQ(x.D(2) & 0xFFFF, 0x1111u);
    EXPECT_EQ(x.D(6), 1u);
    EXPECT_EQ(x.D(3) & 0xFFFF, 0x2222u) << "read after the write";
    EXPECT_EQ(x.D(7), 2u) << "code fetched after the write";
}

TEST_F(ScdPagesTest, PrgRamBankSwitchIsSeenByTheNextReadAndCall) {
    PlantRoutine(PrgRam, 1, 0x1111);
    PlantRoutine(PrgRam + 0x20000, 2, 0x2222);
    PlantSwapProgram(WorkRam + 0x100, 0x020000, 0xA12003, 0x41);
    ParkMain();
    M68kSetPc(M68kMainCpu, 0xFF0100);
    RunFrames(1);
    ExpectSwapSeen(M68kMainCpu.Context);
    EXPECT_EQ(M68kReadPage(M68kMainCpu, 0x02), PrgRam + 0x20000);
}

// In 1M the sub CPU flips RET: its own next read and call reach the other bank, and the main CPU, reading
// its bank in a loop, ends the frame on the bank the sub CPU gave up.
TEST_F(ScdPagesTest, OneMegBankSwapIsSeenByBothCpus) {
    ScdSubWriteByte(0xFF8003, 0x04); // 1M, RET 0: main bank 0, sub bank 1
    PlantRoutine(WordRam1M + kWordRam1MBankBytes, 1, 0x1111);
    PlantRoutine(WordRam1M, 2, 0x2222);
    PlantSwapProgram(PrgRam + 0x1000, 0x0C0000, 0xFF8003, 0x05);
    ParkMain();
    Put(WorkRam + 0x100, {0x3439, 0x0020, 0x0200, 0x60F8}); // move.w (0x200200).l, d2; bra.s back
    M68kSetPc(M68kMainCpu, 0xFF0100);
    StartSub(0x1000);
    RunFrames(1);
    ExpectSwapSeen(M68kSubCpu.Context);
    EXPECT_EQ(M68kMainCpu.Context.D(2) & 0xFFFF, 0x1111u) << "the main CPU's bank after the swap";
}

// The sub CPU writes bytes, words and longs below and above the protected bytes; changes to A12002 take
// effect at once, without the hooks being installed anew.
TEST_F(ScdPagesTest, ProtectedPrgRamStaysUnchanged) {
    // move.l #0xDEADBEEF, (0x0800).l; move.w #0x1234, (0x0FFE).l; move.b #0x56, (0x0400).l;
    // move.l #0xCAFEF00D, (0x1000).l; move.l #0x600DF00D, (0x10000).l; bra.s *
    Put(PrgRam + 0x2000,
        {0x23FC, 0xDEAD, 0xBEEF, 0x0000, 0x0800, 0x33FC, 0x1234, 0x0000, 0x0FFE, 0x13FC, 0x0056, 0x0000,
         0x0400, 0x23FC, 0xCAFE, 0xF00D, 0x0000, 0x1000, 0x23FC, 0x600D, 0xF00D, 0x0001, 0x0000, 0x60FE});
    const uint32_t places[5] = {0x0800, 0x0FFE, 0x0400, 0x1000, 0x10000};
    const auto plant = [&] {
        for (const uint32_t a : places)
            std::memset(PrgRam + a, 0xA5, 4);
    };
    const auto landed = [&](uint32_t a) { return PrgRam[a] != 0xA5; };
    struct Step {
        uint8_t protect; // A12002
        bool below;      // the writes below 0x1000 land
        bool at1000;
    };
    const Step steps[3] = {{0x10, false, true}, {0x00, true, true}, {0xFF, false, false}};
    ParkMain();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        plant();
        ScdMainWriteByte(0xA12002, steps[i].protect);
        if (i == 0) {
            StartSub(0x2000);
            RunFrames(1);
        } else {
            M68kSetPc(M68kSubCpu, 0x2000);
            ScdRunSlice(486, 0);
        }
        EXPECT_EQ(landed(0x0800), steps[i].below);
        EXPECT_EQ(landed(0x0FFE), steps[i].below);
        EXPECT_EQ(landed(0x0400), steps[i].below);
        EXPECT_EQ(landed(0x1000), steps[i].at1000);
        EXPECT_TRUE(landed(0x10000));
        EXPECT_EQ(PrgRam[0x2000], 0x23) << "the program itself";
    }
}

// ---- random programs, with the pages and without ----------------------------------------------------------

uint64_t Mix(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint64_t MachineHash() {
    uint64_t h = 0xCBF29CE484222325ull;
    h = Mix(h, PrgRam, kPrgRamBytes);
    h = Mix(h, WordRam2M, kWordRam2MBytes);
    h = Mix(h, WordRam1M, 2 * kWordRam1MBankBytes);
    h = Mix(h, WorkRam, kWorkRamSize);
    h = Mix(h, Z80Ram, 0x2000);
    h = Mix(h, PcmRam, kPcmRamBytes);
    h = Mix(h, BatteryRam, 0x2000);
    h = Mix(h, RomImage, kScdBiosBytes);
    h = Mix(h, Vram, kVramSize);
    h = Mix(h, Cram, kCramBytes);
    h = Mix(h, GateArrayMainRegisters, kGateArrayRegisterCount);
    h = Mix(h, GateArraySubRegisters, kGateArrayRegisterCount);
    for (M68kCpu* cpu : {&M68kMainCpu, &M68kSubCpu}) {
        M68kPackFlags(*cpu);
        const M68kContext& x = cpu->Context;
        h = Mix(h, x.Regs, sizeof x.Regs);
        h = Mix(h, &x.Pc, sizeof x.Pc);
        h = Mix(h, &x.Sr, sizeof x.Sr);
        h = Mix(h, &x.CycleCounter, sizeof x.CycleCounter);
        h = Mix(h, &x.PendingInterrupts, 1);
        h = Mix(h, &x.Stopped, 1);
    }
    const Z80ContextRecord& z = Z80Context;
    const uint32_t z80[9] = {
        z.AF, z.BC, z.DE, z.HL, z.IX, z.IY, z.Pc, z.SP, static_cast<uint32_t>(z.CycleBudget)};
    return Mix(h, z80, sizeof z80);
}

// Random data registers; A0-A6 at the gate array's memory registers and the memories they move.
void AimRegisters(std::mt19937& random) {
    static const uint32_t kMainAims[7] = {0xA12002, 0xA12003, 0x020000, 0x200000,
                                          0xFF0000, 0xA11100, 0x21FFF0};
    static const uint32_t kSubAims[7] = {0xFF8002, 0xFF8003, 0x000000, 0x080000,
                                         0x0C0000, 0x0BFFF0, 0x040000};
    for (M68kCpu* cpu : {&M68kMainCpu, &M68kSubCpu}) {
        const uint32_t* aims = cpu == &M68kMainCpu ? kMainAims : kSubAims;
        for (int r = 0; r < 8; ++r)
            cpu->Context.Regs[r] = static_cast<uint32_t>(random());
        for (int r = 0; r < 7; ++r)
            cpu->Context.Regs[8 + r] = aims[r];
    }
}

// Sends both 68000s to a random place in their memories, where random code stuck in a loop gives way.
void Restart(std::mt19937& random) {
    static const uint32_t kMainPlaces[4] = {0x000000, 0x020000, 0x200000, 0xFF0000};
    static const uint32_t kSubPlaces[3] = {0x000000, 0x080000, 0x0C0000};
    M68kSetPc(M68kMainCpu, kMainPlaces[random() % 4] + (random() & 0xFFFE));
    M68kSetPc(M68kSubCpu, kSubPlaces[random() % 3] + (random() & 0xFFFE));
    AimRegisters(random);
}

// Random code on all three CPUs, the 68000s' address registers aimed at the gate array's memory
// registers and at the memories they move, so that the programs switch banks, modes, owners and the
// protection while they run.
void SetUpRandomMachine(uint32_t seed, uint8_t pages) {
    ScdDirectPages = pages;
    EXPECT_EQ(ScdPowerUp(0, 2, 1), 1);
    // What a hard reset keeps, so that both runs start alike.
    StampCountdown = 0;
    GateArrayTimerAccumulator = 0;
    GateArrayStopwatch = 0;
    CdcRegisters.Mode = 0;
    std::memset(BatteryRam, 0, kBatteryRamSize);
    std::memset(BramCartridge, 0, kBramCartridgeBytes);
    SramControl = 0;
    PcmControl.WaveBank = 0;
    std::mt19937 random(seed * 104729u + 3);
    for (const auto& [block, size] : {std::pair{RomImage, kScdBiosBytes}, std::pair{PrgRam, kPrgRamBytes},
                                      std::pair{WordRam2M, kWordRam2MBytes}, std::pair{WorkRam, kWorkRamSize},
                                      std::pair{Z80Ram, uint32_t{0x2000}}})
        for (uint32_t i = 0; i < size; i += 2) {
            // One word in eight an instruction that uses the aimed registers: move.b Dn, (A0) or (A1),
            // moveq, jmp (A2) or (A3), move.w (A3)+, D0 and addq.l #8, A4.
            static const uint16_t kUseful[8] = {0x1080, 0x1280, 0x1280, 0x7000,
                                                0x4ED2, 0x4ED3, 0x301B, 0x508C};
            const uint32_t r = random();
            const uint16_t w = (r & 7) == 0 ? static_cast<uint16_t>(kUseful[(r >> 3) & 7] | ((r >> 8) & 7))
                                            : static_cast<uint16_t>(r >> 8);
            Put(block + i, {w});
        }
    const uint32_t start = 0x000200 + (random() & 0x1FFFE);
    Put(RomImage, {0x00FF, 0xFE00, static_cast<uint16_t>(start >> 16), static_cast<uint16_t>(start)});
    Put(PrgRam, {0x0007, 0xF000, 0x0000, static_cast<uint16_t>(0x1000 + (random() & 0x3FFE))});
    AimRegisters(random);
    for (M68kCpu* cpu : {&M68kMainCpu, &M68kSubCpu}) {
        cpu->Context.OtherStackPointer = 0xFFFE00;
        cpu->Context.Sr = 0x2700;
        cpu->Context.SrHighShadow = 0x27;
    }
    Z80Context = Z80ContextRecord{};
    M68kReset(M68kMainCpu);
    ScdMainWriteByte(0xA12001, 0x01); // the sub CPU runs
    ScdMainWriteByte(0xA11200, 0x01); // the Z80 runs
    ScdMainWriteByte(0xA11100, 0x00);
    PerfectSync = static_cast<uint8_t>(seed & 1);
}

// The machine's hash after each of eight frames; every other frame starts both 68000s somewhere new.
std::vector<uint64_t> RunRandomMachine(uint32_t seed, uint8_t pages, uint32_t& registerChanges) {
    SetUpRandomMachine(seed, pages);
    std::mt19937 random(seed);
    std::vector<uint64_t> hashes;
    for (int frame = 0; frame < 8; ++frame) {
        if (frame & 1) Restart(random);
        const uint8_t before[2] = {GateArrayMainRegisters[2], GateArrayMainRegisters[3]};
        ScdRunFrame();
        if (GateArrayMainRegisters[2] != before[0] || GateArrayMainRegisters[3] != before[1])
            ++registerChanges;
        hashes.push_back(MachineHash());
        if (!ScdSubCpuRunning()) ScdMainWriteByte(0xA12001, 0x01);
    }
    PerfectSync = 0;
    return hashes;
}

TEST_F(ScdPagesTest, RandomProgramsEndTheSameWithAndWithoutPages) {
    uint32_t changes = 0, ignored = 0;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        const std::vector<uint64_t> direct = RunRandomMachine(seed, 1, changes);
        const std::vector<uint64_t> hooked = RunRandomMachine(seed, 0, ignored);
        for (size_t f = 0; f < direct.size(); ++f)
            ASSERT_EQ(direct[f], hooked[f]) << "seed " << seed << ", frame " << f;
    }
    EXPECT_GT(changes, 8u) << "the programs hardly touched the memory registers";
}

} // namespace
