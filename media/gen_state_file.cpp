// media/gen_state_file.cpp: saving and loading the Genesis state file. The file is built and read as
// one image in memory: a load checks the header and the length its version needs before it stores a
// single byte into the machine.
#include "media/gen_state_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/regular_file.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_cart_save.h"
#include "genesis/gen_machine.h"
#include "genesis/genesis_memory.h"
#include "genesis/vdp.h"
#include "media/whole_file.h"
#include "sound/psg.h"
#include "sound/ym2612.h"
#include "z80/z80.h"

namespace {

// Offsets of the layout.
constexpr size_t kHeaderSize = 8;
constexpr size_t kVdpCommand = 0x040;
constexpr size_t kVdpCommandPending = 0x044;
constexpr size_t kVdpFillPending = 0x045;
constexpr size_t kVdpAddress = 0x048;
constexpr size_t kVersion = 0x050;
constexpr size_t kPsg = 0x060;
constexpr size_t kM68kRegs = 0x080;
constexpr size_t kM68kPc = 0x0C8;
constexpr size_t kM68kSr = 0x0D0;
constexpr size_t kM68kUsp = 0x0D2;
constexpr size_t kM68kSsp = 0x0D6;
constexpr size_t kVdpRegs = 0x0FA;
constexpr size_t kCram = 0x112;
constexpr size_t kVsram = 0x192;
constexpr size_t kYm2612 = 0x1E4;
constexpr size_t kZ80Regs = 0x404;
constexpr size_t kZ80I = 0x434;
constexpr size_t kZ80Iff1 = 0x436;
constexpr size_t kZ80Ones = 0x437;
constexpr size_t kZ80Bus = 0x439;
constexpr size_t kZ80Bank = 0x43C;
constexpr size_t kZ80Ram = 0x474;
constexpr size_t kWorkRam = 0x2478;
constexpr size_t kVram = 0x12478;
// The Z80 area of versions 1-4.
constexpr size_t kOldZ80Mode = 0x435;
constexpr size_t kOldZ80Bus = 0x437;
constexpr size_t kOldZ80Bank = 0x43A;
constexpr size_t kOldShift = 2; // the memories start two bytes earlier

constexpr size_t kZ80RamBytes = 0x2000;
constexpr unsigned kVdpRegCount = 24;
constexpr uint16_t kM68kSrSupervisor = 0x2000;

static_assert(kVram + kVramSize == kGenStateFileSize);
static_assert(kGenStateOldFileSize == kGenStateFileSize - kOldShift);

// The Z80 register slots in file order.
uint32_t* Z80Slots(int n) {
    uint32_t* const slots[12] = {&Z80Context.AF,    &Z80Context.BC,    &Z80Context.DE,    &Z80Context.HL,
                                 &Z80Context.IX,    &Z80Context.IY,    &Z80Context.Pc,    &Z80Context.SP,
                                 &Z80Context.AltAF, &Z80Context.AltBC, &Z80Context.AltDE, &Z80Context.AltHL};
    return slots[n];
}

// Files without a PSG block leave the PSG silent.
void SilencePsg() {
    for (int reg = 0; reg < 8; reg += 2) {
        PsgRegisters.Registers[reg] = 0;
        PsgRegisters.ToneHigh[reg] = 0;
        PsgRegisters.Registers[reg + 1] = 15;
    }
}

bool MachinePresent() {
    return Vram != nullptr && WorkRam != nullptr && Z80Ram != nullptr;
}

void DecodeM68k(const uint8_t* data) {
    M68kContext& x = M68kMainCpu.Context;
    for (int n = 0; n < 16; ++n)
        x.Regs[n] = ReadLe32(data + kM68kRegs + 4 * n);
    x.Sr = ReadLe16(data + kM68kSr); // the whole word, as MOVE to SR would have left it
    // A7 holds the stack pointer of the mode the status register names; the other one is kept aside.
    x.OtherStackPointer = ReadLe32(data + ((x.Sr & kM68kSrSupervisor) ? kM68kUsp : kM68kSsp));
    x.SrHighShadow = static_cast<uint8_t>(x.Sr >> 8);
    M68kUnpackFlags(M68kMainCpu);
    // A halted CPU belongs to the machine being replaced, not to the one loaded.
    M68kSetPc(M68kMainCpu, ReadLe32(data + kM68kPc));
}

void DecodeVdp(const uint8_t* data, bool portState) {
    // The loaded state never holds a transfer: one still pending in the replaced machine is dropped.
    VdpPortState.DmaWordsLeft = 0;
    VdpDeferredWrite.Pending = 0;
    std::memcpy(VdpRegisters, data + kVdpRegs, kVdpRegCount);
    for (uint32_t a = 0; a < kCramBytes; a += 2) {
        Cram[a] = data[kCram + a + 1];
        Cram[a + 1] = data[kCram + a];
    }
    VdpRefreshState();
    std::memcpy(Vsram, data + kVsram, kVsramUsedBytes);
    if (portState) {
        VdpPortState.CommandWords =
            (static_cast<uint32_t>(ReadLe16(data + kVdpCommand)) << 16) | ReadLe16(data + kVdpCommand + 2);
        VdpPortState.CommandPending = data[kVdpCommandPending] & 1;
        VdpPortState.FillPending = data[kVdpFillPending] & 1;
    }
    // The access code comes from the pending command, the address as it was at saving.
    const uint32_t address = portState ? ReadLe32(data + kVdpAddress) : VdpPortState.Address;
    VdpDecodeCommand();
    VdpPortState.AccessCode &= static_cast<uint8_t>(~kVdpAccessDma);
    VdpPortState.Address = address;
}

void DecodeZ80(const uint8_t* data, bool oldArea) {
    for (int n = 0; n < 12; ++n)
        *Z80Slots(n) = ReadLe16(data + kZ80Regs + 4 * n);
    Z80Context.I = data[kZ80I];
    Z80Context.Iff1 = data[kZ80Iff1] & 1;
    const size_t shift = oldArea ? kOldShift : 0;
    if (oldArea) {
        const uint8_t mode = data[kOldZ80Mode];
        Z80Context.InterruptMode = mode > 2 ? 2 : mode;
        Z80BusRequest = (data[kOldZ80Bus] & 1) ^ 1; // here bit 0 set means the Z80 has its bus
        Z80BankAddress = ReadLe32(data + kOldZ80Bank);
    } else {
        Z80BusRequest = data[kZ80Bus];
        Z80BankAddress = ReadLe32(data + kZ80Bank);
    }
    // The bank window is 32 KB of the 24-bit 68000 space.
    Z80BankAddress &= 0xFF8000;
    std::memcpy(Z80Ram, data + kZ80Ram - shift, kZ80RamBytes);
    std::memcpy(WorkRam, data + kWorkRam - shift, kWorkRamSize);
    std::memcpy(Vram, data + kVram - shift, kVramSize);
}

} // namespace

// PSG block: per tone (registers 0, 2, 4) its low period bits, its last data byte and its volume, then
// the noise control and the noise volume, each followed by a zero byte.
void StateEncodePsgBlock(uint8_t* p) {
    for (int tone = 0; tone < 3; ++tone) {
        p[tone * 4] = PsgRegisters.Registers[tone * 2];
        p[tone * 4 + 1] = PsgRegisters.ToneHigh[tone * 2];
        p[tone * 4 + 2] = PsgRegisters.Registers[tone * 2 + 1];
    }
    p[12] = PsgRegisters.Registers[6];
    p[14] = PsgRegisters.Registers[7];
}

void StateDecodePsgBlock(const uint8_t* p) {
    for (int tone = 0; tone < 3; ++tone) {
        PsgRegisters.Registers[tone * 2] = p[tone * 4];
        PsgRegisters.ToneHigh[tone * 2] = p[tone * 4 + 1];
        PsgRegisters.Registers[tone * 2 + 1] = p[tone * 4 + 2];
    }
    PsgRegisters.Registers[6] = p[12];
    PsgRegisters.Registers[7] = p[14];
}

bool StateEncodeGenesis(uint8_t* image) {
    if (!MachinePresent()) return false;
    std::memset(image, 0, kGenStateFileSize);
    VdpFinishDma();
    M68kPackFlags(M68kMainCpu);

    std::memcpy(image, "GST", 3);
    image[6] = 0xE0;
    image[7] = 0x40;
    WriteLe16(image + kVdpCommand, static_cast<uint16_t>(VdpPortState.CommandWords >> 16));
    WriteLe16(image + kVdpCommand + 2, static_cast<uint16_t>(VdpPortState.CommandWords));
    image[kVdpCommandPending] = VdpPortState.CommandPending & 1;
    image[kVdpFillPending] = VdpPortState.FillPending & 1;
    WriteLe32(image + kVdpAddress, VdpPortState.Address);
    image[kVersion] = kGenStateVersion;
    image[kVersion + 1] = 1;
    StateEncodePsgBlock(image + kPsg);

    const M68kContext& x = M68kMainCpu.Context;
    for (int n = 0; n < 16; ++n)
        WriteLe32(image + kM68kRegs + 4 * n, x.Regs[n]);
    WriteLe32(image + kM68kPc, x.Pc);
    WriteLe16(image + kM68kSr, x.Sr);
    const bool supervisor = x.Sr & kM68kSrSupervisor;
    WriteLe32(image + kM68kUsp, supervisor ? x.OtherStackPointer : x.Regs[15]);
    WriteLe32(image + kM68kSsp, supervisor ? x.Regs[15] : x.OtherStackPointer);

    std::memcpy(image + kVdpRegs, VdpRegisters, kVdpRegCount);
    for (uint32_t a = 0; a < kCramBytes; a += 2) {
        image[kCram + a] = Cram[a + 1];
        image[kCram + a + 1] = Cram[a];
    }
    std::memcpy(image + kVsram, Vsram, kVsramUsedBytes);
    std::memcpy(image + kYm2612, Ym2612Registers, sizeof Ym2612Registers);

    for (int n = 0; n < 12; ++n)
        WriteLe16(image + kZ80Regs + 4 * n, static_cast<uint16_t>(*Z80Slots(n)));
    image[kZ80I] = Z80Context.I;
    image[kZ80Iff1] = Z80Context.Iff1;
    image[kZ80Ones] = 1;
    image[kZ80Ones + 1] = 1;
    image[kZ80Bus] = Z80BusRequest;
    WriteLe32(image + kZ80Bank, Z80BankAddress);
    std::memcpy(image + kZ80Ram, Z80Ram, kZ80RamBytes);
    std::memcpy(image + kWorkRam, WorkRam, kWorkRamSize);
    std::memcpy(image + kVram, Vram, kVramSize);
    return true;
}

bool StateDecodeGenesis(const uint8_t* data, size_t size) {
    if (!MachinePresent() || size < kHeaderSize) return false;
    // Bytes 3-5 are not checked.
    if (std::memcmp(data, "GST", 3) != 0 || data[6] != 0xE0 || data[7] != 0x40) return false;
    if (size <= kVersion) return false;
    const uint8_t version = data[kVersion];
    const bool oldZ80Area = version >= 1 && version <= 4;
    if (size < (oldZ80Area ? kGenStateOldFileSize : kGenStateFileSize)) return false;

    // From here on every offset lies inside the image.
    const bool portState = version >= 4;
    if (portState)
        StateDecodePsgBlock(data + kPsg);
    else
        SilencePsg();
    DecodeM68k(data);
    DecodeVdp(data, portState);
    Ym2612Reset();
    std::memcpy(Ym2612Registers, data + kYm2612, sizeof Ym2612Registers);
    DecodeZ80(data, oldZ80Area);

    Z80Running = 0;
    Z80ResetLine = 1;
    SramControl = 0;
    if (!(Z80BusRequest & 1)) Z80Running = 1;
    Ym2612RestoreTimers();
    return true;
}

bool StateWriteBlock(const void* data, size_t length, std::FILE* file) {
    return WholeFileWrite(file, data, length) == length;
}

bool StateSaveImage(const char* path, const uint8_t* data, size_t size) {
    WholeFileSaveRecord save;
    if (!WholeFileBegin(save, path, ".new")) return false;
    WholeFileAppend(save, data, size);
    return WholeFileCommit(save);
}

bool StateReadImage(const char* path, size_t maxSize, std::vector<uint8_t>& image) {
    std::FILE* file = RegularFileOpen(path);
    if (file == nullptr) return false;
    image.resize(maxSize);
    const size_t got = std::fread(image.data(), 1, image.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    image.resize(got);
    return !readError;
}

bool StateSaveGenesisFile(const char* path) {
    std::vector<uint8_t> image(kGenStateFileSize);
    if (!StateEncodeGenesis(image.data())) return false;
    return StateSaveImage(path, image.data(), image.size());
}

bool StateLoadGenesisFile(const char* path) {
    // Bytes past the end of the layout are not read.
    std::vector<uint8_t> image;
    if (!StateReadImage(path, kGenStateFileSize, image)) return false;
    return StateDecodeGenesis(image.data(), image.size());
}
