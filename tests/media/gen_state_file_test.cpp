// The Genesis state file: its layout, a save and load round trip of a running machine that runs on
// as the original did, the older versions, and files that are refused without touching the machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "media/gen_state_file.h"
#include "sound/psg.h"
#include "sound/ym2612.h"
#include "z80/z80.h"

namespace {

using Image = std::vector<uint8_t>;

Image LoadProgram(const char* name) {
    std::ifstream in(std::string(TALO_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    return Image(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const Image& f, size_t at) {
    return ReadLe16(&f[at]) | (static_cast<uint32_t>(ReadLe16(&f[at + 2])) << 16);
}

// Everything a load may change: the file image of the machine plus the bus and save-memory bytes that
// a load sets and the PSG record it fills.
struct Snapshot {
    Image state;
    uint8_t running, resetLine, sramControl;
    PsgRegistersRecord psg;
};

class GenesisState : public testing::Test {
  protected:
    void SetUp() override {
        GenFreeMemories();
        GenesisBIOS[0] = '\0';
        CurrentMachine = MachineKind::Genesis;
        ASSERT_EQ(GenPowerUp(0, 2, 1), 1);
        path_ = testing::TempDir() + "talo_state_" + std::to_string(getpid()) + ".gs0";
    }
    void TearDown() override {
        std::remove(path_.c_str());
        GenFreeMemories();
    }
    // A fresh machine, powered up and hard-reset with the same cartridge.
    void PowerCycle() {
        GenFreeMemories();
        ASSERT_EQ(GenPowerUp(0, 2, 1), 1);
        Insert(cart_);
    }
    void Insert(const Image& image) {
        cart_ = image;
        std::memset(RomImage, 0, kRomWindowSize);
        if (!image.empty()) std::memcpy(RomImage, image.data(), image.size());
        RomSize = static_cast<uint32_t>(image.size());
        GenHardReset();
    }
    static Image Encode() {
        Image f(kGenStateFileSize);
        EXPECT_TRUE(StateEncodeGenesis(f.data()));
        return f;
    }
    static Snapshot Take() {
        Snapshot s{Encode(), Z80Running, Z80ResetLine, SramControl, PsgRegisters};
        return s;
    }
    static void ExpectUnchanged(const Snapshot& before, const char* what) {
        const Snapshot now = Take();
        EXPECT_TRUE(now.state == before.state) << what;
        EXPECT_EQ(now.running, before.running) << what;
        EXPECT_EQ(now.resetLine, before.resetLine) << what;
        EXPECT_EQ(now.sramControl, before.sramControl) << what;
        EXPECT_EQ(std::memcmp(&now.psg, &before.psg, sizeof now.psg), 0) << what;
    }
    void WriteFile(const Image& f) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    Image ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        return Image(std::istreambuf_iterator<char>(in), {});
    }

    // A machine state set directly: the 68000 in user mode just after a condition-setting instruction,
    // distinct values in every memory and chip record.
    static void SetDistinctState() {
        M68kContext& x = M68kMainCpu.Context;
        for (int n = 0; n < 16; ++n)
            x.Regs[n] = 0x01010101u * static_cast<uint32_t>(n + 1);
        x.Sr = 0x0300 | 0x1F; // user mode, mask 3; the stale low byte is replaced by the live flags
        x.SrHighShadow = 0x03;
        x.Regs[15] = 0x00FF1000;          // USP, active
        x.OtherStackPointer = 0x00FFFE00; // SSP
        x.Flags = M68kFlagN | M68kFlagC;
        x.Pc = 0x000204;
        Cram[0] = 0x0E;
        Cram[1] = 0x44;
        Cram[126] = 0x0A;
        Cram[127] = 0xAA;
        Vsram[0] = 0x12;
        Vsram[1] = 0x34;
        Vsram[79] = 0x56;
        VdpRegisters[1] = 0x64;
        VdpRegisters[15] = 2;
        VdpRegisters[23] = 0x5A;
        VdpPortState.CommandWords = 0x40000003; // VRAM write at 0xC000
        VdpPortState.CommandPending = 0;
        VdpPortState.Address = 0xC010;
        PsgWrite(0x8E); // tone 0 period 0x0FE
        PsgWrite(0x0F);
        PsgWrite(0x93); // volume 0 = 3
        PsgWrite(0xE5); // white noise, rate 1
        PsgWrite(0xF7);
        Ym2612Registers[0x30] = 0x71;
        Ym2612Registers[0x100 + 0xB4] = 0xC0;
        Ym2612Registers[0x1FF] = 0x99;
        Z80Context.AF = 0x1234;
        Z80Context.HL = 0xBEEF;
        Z80Context.Pc = 0x0100;
        Z80Context.AltHL = 0x7766;
        Z80Context.I = 0x3F;
        Z80Context.Iff1 = 1;
        Z80BusRequest = 1;
        Z80BankAddress = 0x8000;
        Z80Ram[0] = 0x11;
        Z80Ram[0x1FFF] = 0x22;
        WorkRam[0] = 0xAB;
        WorkRam[0xFFFF] = 0xCD;
        Vram[0] = 0x33;
        Vram[0xFFFF] = 0x44;
    }

    std::string path_;
    Image cart_;
};

TEST_F(GenesisState, FileLayoutAtItsOffsets) {
    SetDistinctState();
    ASSERT_TRUE(StateSaveGenesisFile(path_.c_str()));
    const Image f = ReadFile();
    ASSERT_EQ(f.size(), kGenStateFileSize);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 3), "GST");
    EXPECT_EQ(f[6], 0xE0);
    EXPECT_EQ(f[7], 0x40);
    EXPECT_EQ(f[0x50], 5);
    EXPECT_EQ(f[0x51], 1);
    // VDP port state.
    EXPECT_EQ(ReadLe16(&f[0x40]), 0x4000);
    EXPECT_EQ(ReadLe16(&f[0x42]), 0x0003);
    EXPECT_EQ(f[0x44], 0);
    EXPECT_EQ(Le32(f, 0x48), 0xC010u);
    // PSG: tone 0 low bits, data byte, volume; noise control and volume.
    const uint8_t psg[16] = {0x0E, 0x0F, 3, 0, 0, 0, 15, 0, 0, 0, 15, 0, 5, 0, 7, 0};
    EXPECT_EQ(std::memcmp(&f[0x60], psg, 16), 0);
    // 68000: registers, PC, the status register with the live flags, USP then SSP.
    EXPECT_EQ(Le32(f, 0x80), 0x01010101u);
    EXPECT_EQ(Le32(f, 0x80 + 4 * 14), 0x0F0F0F0Fu);
    EXPECT_EQ(Le32(f, 0xBC), 0x00FF1000u);
    EXPECT_EQ(Le32(f, 0xC8), 0x000204u);
    EXPECT_EQ(ReadLe16(&f[0xD0]), 0x0309); // N and C
    EXPECT_EQ(Le32(f, 0xD2), 0x00FF1000u);
    EXPECT_EQ(Le32(f, 0xD6), 0x00FFFE00u);
    // VDP registers and memories; CRAM words low byte first, VSRAM as held.
    EXPECT_EQ(f[0xFA + 1], 0x64);
    EXPECT_EQ(f[0xFA + 23], 0x5A);
    EXPECT_EQ(f[0x112], 0x44);
    EXPECT_EQ(f[0x113], 0x0E);
    EXPECT_EQ(f[0x112 + 126], 0xAA);
    EXPECT_EQ(f[0x192], 0x12);
    EXPECT_EQ(f[0x193], 0x34);
    EXPECT_EQ(f[0x192 + 79], 0x56);
    EXPECT_EQ(f[0x1E4 + 0x30], 0x71);
    EXPECT_EQ(f[0x2E4 + 0xB4], 0xC0);
    EXPECT_EQ(f[0x2E4 + 0xFF], 0x99);
    // Z80: register pairs in the low halves of four bytes, I, IFF1, the two ones, the bus.
    EXPECT_EQ(Le32(f, 0x404), 0x1234u);
    EXPECT_EQ(Le32(f, 0x404 + 12), 0xBEEFu);
    EXPECT_EQ(Le32(f, 0x404 + 24), 0x0100u);
    EXPECT_EQ(Le32(f, 0x404 + 44), 0x7766u);
    EXPECT_EQ(f[0x434], 0x3F);
    EXPECT_EQ(f[0x436], 1);
    EXPECT_EQ(f[0x437], 1);
    EXPECT_EQ(f[0x438], 1);
    EXPECT_EQ(f[0x439], 1);
    EXPECT_EQ(Le32(f, 0x43C), 0x8000u);
    EXPECT_EQ(f[0x474], 0x11);
    EXPECT_EQ(f[0x474 + 0x1FFF], 0x22);
    EXPECT_EQ(f[0x2478], 0xAB);
    EXPECT_EQ(f[0x2478 + 0xFFFF], 0xCD);
    EXPECT_EQ(f[0x12478], 0x33);
    EXPECT_EQ(f[0x12478 + 0xFFFF], 0x44);
    // The runs between blocks are zero.
    const std::pair<size_t, size_t> zeroRuns[] = {
        {0x08, 56}, {0x46, 2},  {0x4C, 4},   {0x52, 14}, {0x70, 16}, {0xC0, 8},   {0xCC, 4},
        {0xDA, 32}, {0x1E2, 2}, {0x3E4, 32}, {0x435, 1}, {0x43A, 2}, {0x440, 52}, {0x2474, 4}};
    for (const auto& [at, length] : zeroRuns)
        for (size_t i = 0; i < length; ++i)
            EXPECT_EQ(f[at + i], 0) << "offset " << at + i;
}

TEST_F(GenesisState, LoadRestoresEveryRecordIntoAFreshMachine) {
    SetDistinctState();
    Z80ResetLine = 0; // held in reset at saving
    ASSERT_TRUE(StateSaveGenesisFile(path_.c_str()));
    const Image saved = Encode();
    PowerCycle();
    M68kMainCpu.Context.Stopped = 1;
    SramControl = 1;
    ASSERT_TRUE(StateLoadGenesisFile(path_.c_str()));
    EXPECT_TRUE(Encode() == saved);

    const M68kContext& x = M68kMainCpu.Context;
    EXPECT_EQ(x.Regs[15], 0x00FF1000u);
    EXPECT_EQ(x.OtherStackPointer, 0x00FFFE00u);
    EXPECT_EQ(x.Flags, M68kFlagN | M68kFlagC);
    EXPECT_EQ(x.SrHighShadow, 0x03);
    EXPECT_EQ(x.Stopped, 0);
    EXPECT_EQ(Cram[0], 0x0E);
    EXPECT_EQ(Cram[1], 0x44);
    EXPECT_EQ(VdpPortState.AccessCode, kVdpVramWrite);
    EXPECT_EQ(VdpPortState.Address, 0xC010u);
    EXPECT_EQ(PsgRegisters.ToneHigh[0], 0x0F);
    EXPECT_EQ(PsgRegisters.Registers[6], 5);
    EXPECT_EQ(Ym2612Registers[0x1FF], 0x99);
    EXPECT_EQ(Z80Context.HL, 0xBEEFu);
    // The reset line is released whatever it was; the 68000 holds the bus, so the Z80 stays stopped.
    EXPECT_EQ(Z80ResetLine, 1);
    EXPECT_EQ(Z80Running, 0);
    EXPECT_EQ(SramControl, 0);
}

TEST_F(GenesisState, SupervisorModeStacksAndTheZ80RunningWithItsBus) {
    SetDistinctState();
    M68kMainCpu.Context.Sr = 0x2700;
    M68kMainCpu.Context.SrHighShadow = 0x27;
    M68kMainCpu.Context.Regs[15] = 0x00FFFE00;          // SSP, active
    M68kMainCpu.Context.OtherStackPointer = 0x00FF1000; // USP
    M68kMainCpu.Context.Flags = M68kFlagZ | M68kFlagX;
    Z80BusRequest = 0;
    const Image f = Encode();
    EXPECT_EQ(ReadLe16(&f[0xD0]), 0x2714);
    EXPECT_EQ(Le32(f, 0xD2), 0x00FF1000u);
    EXPECT_EQ(Le32(f, 0xD6), 0x00FFFE00u);
    PowerCycle();
    ASSERT_TRUE(StateDecodeGenesis(f.data(), f.size()));
    EXPECT_EQ(M68kMainCpu.Context.Regs[15], 0x00FFFE00u);
    EXPECT_EQ(M68kMainCpu.Context.OtherStackPointer, 0x00FF1000u);
    EXPECT_EQ(M68kMainCpu.Context.Flags, M68kFlagZ | M68kFlagX);
    EXPECT_EQ(Z80Running, 1);
}

TEST_F(GenesisState, APendingDmaIsCompletedBeforeTheVramIsSaved) {
    for (uint32_t i = 0; i < 8; ++i)
        WorkRam[i] = static_cast<uint8_t>(0xA0 + i);
    const uint16_t setup[] = {0x8114, 0x8F02, 0x9304, 0x9400, 0x9500, 0x9680, 0x977F};
    for (uint16_t w : setup)
        VdpWritePort(4, w);
    M68kMainCpu.Context.CycleCounter = -1; // no time left in the slice: the transfer stays pending
    VdpWritePort(4, 0x4000);
    VdpWritePort(4, 0x0080);
    ASSERT_NE(VdpPortState.DmaWordsLeft, 0u);
    const Image f = Encode();
    EXPECT_EQ(VdpPortState.DmaWordsLeft, 0u);
    const uint8_t moved[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    EXPECT_EQ(std::memcmp(&f[0x12478], moved, 8), 0);
}

// An older file made from a version-5 image: the Z80 area before the memories, which start two bytes
// earlier.
Image OldFile(Image f, uint8_t version, uint8_t mode, uint8_t busByte) {
    f[0x50] = version;
    std::memmove(&f[0x472], &f[0x474], kGenStateFileSize - 0x474);
    f.resize(kGenStateOldFileSize);
    const uint32_t bank = Le32(f, 0x43C);
    std::memset(&f[0x435], 0, 0x472 - 0x435);
    f[0x435] = mode;
    f[0x436] = 1;
    f[0x437] = busByte;
    WriteLe16(&f[0x43A], static_cast<uint16_t>(bank));
    WriteLe16(&f[0x43C], static_cast<uint16_t>(bank >> 16));
    return f;
}

TEST_F(GenesisState, OlderVersions) {
    SetDistinctState();
    const Image v5 = Encode();
    struct VersionCase {
        const char* name;
        Image file;
        bool psgLoaded;
        uint8_t busRequest;
        uint8_t mode; // InterruptMode after loading (older areas carry it)
    };
    Image odd = v5;
    odd[3] = 'x';
    odd[4] = 1;
    odd[5] = 0xFF;
    Image v0 = v5;
    v0[0x50] = 0;
    const VersionCase cases[] = {
        {"header_bytes_3_to_5_not_checked", odd, true, 1, 0},
        {"version_0_z80_as_written_no_psg", v0, false, 1, 0},
        {"version_1_bus_byte_1_is_z80_owned", OldFile(v5, 1, 1, 1), false, 0, 1},
        {"version_3_bus_byte_0_is_held", OldFile(v5, 3, 2, 0), false, 1, 2},
        {"version_4_loads_its_psg", OldFile(v5, 4, 7, 0), true, 1, 2},
    };
    for (const VersionCase& c : cases) {
        PowerCycle();
        Z80Context.InterruptMode = 0;
        ASSERT_TRUE(StateDecodeGenesis(c.file.data(), c.file.size())) << c.name;
        EXPECT_EQ(PsgRegisters.Registers[6], c.psgLoaded ? 5 : 0) << c.name;
        EXPECT_EQ(PsgRegisters.Registers[7], c.psgLoaded ? 7 : 15) << c.name;
        EXPECT_EQ(PsgRegisters.Registers[1], c.psgLoaded ? 3 : 15) << c.name;
        EXPECT_EQ(Z80BusRequest, c.busRequest) << c.name;
        EXPECT_EQ(Z80Running, c.busRequest ? 0 : 1) << c.name;
        EXPECT_EQ(Z80Context.InterruptMode, c.mode) << c.name;
        EXPECT_EQ(Z80BankAddress, 0x8000u) << c.name;
        EXPECT_EQ(Z80Ram[0], 0x11) << c.name;
        EXPECT_EQ(Z80Ram[0x1FFF], 0x22) << c.name;
        EXPECT_EQ(WorkRam[0xFFFF], 0xCD) << c.name;
        EXPECT_EQ(Vram[0], 0x33) << c.name;
        EXPECT_EQ(Vram[0xFFFF], 0x44) << c.name;
        EXPECT_EQ(M68kMainCpu.Context.Regs[15], 0x00FF1000u) << c.name;
    }
}

TEST_F(GenesisState, MalformedFilesAreRefusedAndChangeNothing) {
    SetDistinctState();
    const Image good = Encode();
    Image badSignature = good;
    badSignature[2] = 'X';
    Image badByte6 = good;
    badByte6[6] = 0xE1;
    Image badByte7 = good;
    badByte7[7] = 0x41;
    Image versionOneFull = OldFile(good, 1, 1, 1);
    struct RefusedCase {
        const char* name;
        Image file;
    };
    const RefusedCase cases[] = {
        {"empty", {}},
        {"inside_the_header", Image(good.begin(), good.begin() + 7)},
        {"header_only", Image(good.begin(), good.begin() + 8)},
        {"before_the_version", Image(good.begin(), good.begin() + 0x50)},
        {"cut_inside_the_vram", Image(good.begin(), good.end() - 1)},
        {"version_5_at_the_older_length", Image(good.begin(), good.begin() + kGenStateOldFileSize)},
        {"version_1_cut_short", Image(versionOneFull.begin(), versionOneFull.end() - 1)},
        {"wrong_signature", badSignature},
        {"wrong_byte_6", badByte6},
        {"wrong_byte_7", badByte7},
    };
    // The machine to be left alone: different from the file in every record.
    PowerCycle();
    Z80ResetLine = 0;
    SramControl = 1;
    WorkRam[5] = 0x77;
    const Snapshot before = Take();
    for (const RefusedCase& c : cases) {
        EXPECT_FALSE(StateDecodeGenesis(c.file.data(), c.file.size())) << c.name;
        ExpectUnchanged(before, c.name);
        WriteFile(c.file);
        EXPECT_FALSE(StateLoadGenesisFile(path_.c_str())) << c.name;
        ExpectUnchanged(before, c.name);
    }
    EXPECT_FALSE(StateLoadGenesisFile((path_ + ".missing").c_str()));
    ExpectUnchanged(before, "missing file");
}

TEST_F(GenesisState, AFailedSaveKeepsTheEarlierFile) {
    SetDistinctState();
    ASSERT_TRUE(StateSaveGenesisFile(path_.c_str()));
    const Image earlier = ReadFile();
    // The temporary file cannot be created where a directory of its name stands.
    const std::string blocker = path_ + ".new";
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    WorkRam[0] = 0x99;
    EXPECT_FALSE(StateSaveGenesisFile(path_.c_str()));
    rmdir(blocker.c_str());
    EXPECT_TRUE(ReadFile() == earlier);
    // A machine that is not powered up has nothing to save.
    GenFreeMemories();
    EXPECT_FALSE(StateSaveGenesisFile(path_.c_str()));
    EXPECT_TRUE(ReadFile() == earlier);
}

// Register fields that the machine cannot hold are brought into range, and a file of random bytes
// behind a valid header loads into a machine that then runs whole frames without leaving its memories.
TEST_F(GenesisState, UntrustedFieldsLoadSafely) {
    Image f = Encode();
    WriteLe16(&f[0xC8], 0x5679);
    WriteLe16(&f[0xCA], 0x1234);
    WriteLe16(&f[0xD0], 0xFFFF);
    f[0x436] = 0xFE;
    f[0x43C + 3] = 0xFF;
    f[0x43C] = 0xFF;
    ASSERT_TRUE(StateDecodeGenesis(f.data(), f.size()));
    // The 68000's program counter and status word are taken as saved (the core and the hooks cope with
    // any value); the Z80's fields are kept to what the chip can hold.
    EXPECT_EQ(M68kMainCpu.Context.Pc, 0x12345679u);
    EXPECT_EQ(M68kMainCpu.Context.Sr, 0xFFFF);
    EXPECT_EQ(Z80Context.Iff1, 0);
    EXPECT_EQ(Z80BankAddress, 0u);

    uint32_t seed = 12345;
    for (const uint8_t version : {0, 1, 4, 5, 200}) {
        for (uint8_t& b : f) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        std::memcpy(f.data(), "GST", 3);
        f[6] = 0xE0;
        f[7] = 0x40;
        f[0x50] = version;
        PowerCycle();
        ASSERT_TRUE(StateDecodeGenesis(f.data(), f.size())) << int{version};
        for (int frame = 0; frame < 3; ++frame)
            GenRunFrame();
    }
}

// A running program saved between frames, loaded into a freshly powered-up machine, runs on frame for
// frame as the original.
class GenesisStateRunOn : public GenesisState, public testing::WithParamInterface<const char*> {};

TEST_P(GenesisStateRunOn, SameFramesAfterLoading) {
    Image program = LoadProgram(GetParam());
    ASSERT_FALSE(program.empty()) << "the assembled test program is missing";
    if (std::string(GetParam()) == "tone") program[0x200] = 1; // the FM tone
    Insert(program);
    // The file holds no Z80 reset line and a load releases it: a Z80 the program leaves in reset is
    // released here too, held off its bus, so that it stays stopped in both machines.
    if (std::string(GetParam()) == "frame_irqs") {
        GenM68kWrite8(0xA11100, 1);
        GenM68kWrite8(0xA11200, 1);
    }
    for (int f = 0; f < 5; ++f)
        GenRunFrame();
    ASSERT_TRUE(StateSaveGenesisFile(path_.c_str()));
    const Image atSave = Encode();
    std::vector<Image> after;
    std::vector<std::vector<uint8_t>> lines;
    for (int f = 0; f < 4; ++f) {
        GenRunFrame();
        after.push_back(Encode());
        lines.emplace_back(reinterpret_cast<const uint8_t*>(LineBuffer),
                           reinterpret_cast<const uint8_t*>(LineBuffer) + 240 * sizeof(LineBuffer[0]));
    }

    PowerCycle();
    ASSERT_TRUE(StateLoadGenesisFile(path_.c_str()));
    EXPECT_TRUE(Encode() == atSave);
    for (int f = 0; f < 4; ++f) {
        GenRunFrame();
        const Image now = Encode();
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != after[f][i]) {
                ADD_FAILURE() << "frame " << f << ": first difference at offset 0x" << std::hex << i;
                break;
            }
        EXPECT_EQ(std::memcmp(LineBuffer, lines[f].data(), lines[f].size()), 0) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GenesisStateRunOn, testing::Values("frame_irqs", "z80_start", "tone"));

} // namespace
