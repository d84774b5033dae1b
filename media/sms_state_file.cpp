// media/sms_state_file.cpp: saving and loading the Master System family's state file. The file is built
// and read as one image in memory; a load checks every block of it before storing a byte.
#include "media/sms_state_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "media/gen_state_file.h"
#include "sms/sms_fm_unit.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "z80/z80.h"

namespace {
// Offsets into the file image, shared by the encoder and the decoder. Each block ends where the
// next begins: twelve 16-bit registers from 0x08 end at 0x20, and the 14 machine bytes from 0x6A
// end at 0x78. Moving one breaks the reading of existing files.
constexpr size_t kZ80Regs = 0x08;
constexpr size_t kZ80Iff1 = 0x20;
constexpr size_t kVdpRegs = 0x25;
constexpr size_t kVdpAddress = 0x30;
constexpr size_t kPsg = 0x36;
constexpr size_t kFm = 0x46;
constexpr size_t kMachine = 0x6A;
constexpr size_t kFmUnitState = 0x78;
constexpr size_t kCram = 0x79;
constexpr size_t kVram = 0xB9;
constexpr size_t kRamHead = kSmsStateFixedSize;
// The head is one byte for the size in KB and two for the address. The cartridge RAM block has a
// three-byte head too: a flag and a 16-bit length.
constexpr size_t kRamData = kRamHead + 3;
constexpr size_t kMaxFileSize = kRamData + 0x10000 + 3 + 0xFFFF;
static_assert(kVram + kSmsVramSize == kSmsStateFixedSize);
static_assert(kRamData + 0x2000 + 3 == kSmsStateSmallFileSize);
static_assert(kRamData + 0x8000 + 3 == kSmsStateFlatFileSize);

// Fixes the order of the registers in the file for both directions; n must be 0 to 11. Slot 6, Pc,
// lies at 0x08 + 2 * 6 = 0x14.
uint32_t* Z80Slot(int n) {
    uint32_t* const slots[12] = {&Z80Context.AF,    &Z80Context.BC,    &Z80Context.DE,    &Z80Context.HL,
                                 &Z80Context.IX,    &Z80Context.IY,    &Z80Context.Pc,    &Z80Context.SP,
                                 &Z80Context.AltAF, &Z80Context.AltBC, &Z80Context.AltDE, &Z80Context.AltHL};
    return slots[n];
}

void EncodeMachine(uint8_t* p) {
    const SmsMachineStateRecord& m = SmsMachineState;
    p[0] = m.SmsMemoryControl;
    p[1] = m.SmsMapperControl;
    std::memcpy(p + 2, m.SmsBankRegisters, 3);
    p[5] = m.SmsFmDetectLatch;
    p[6] = m.SmsPort3FLevels;
    std::memcpy(p + 7, m.SmsGgPorts, 7);
}

void DecodeMachine(const uint8_t* p) {
    SmsMachineStateRecord& m = SmsMachineState;
    m.SmsMemoryControl = p[0];
    m.SmsMapperControl = p[1];
    std::memcpy(m.SmsBankRegisters, p + 2, 3);
    m.SmsFmDetectLatch = p[5];
    // Only the top two bits are taken from the file, so 0xFF loads as 0xC0.
    m.SmsPort3FLevels = p[6] & 0xC0;
    std::memcpy(m.SmsGgPorts, p + 7, 7);
    // The seventh port byte is also held in GameGearStereo; both must change together.
    GameGearStereo = m.SmsGgPorts[6];
}

// Where the blocks after the fixed part lie in an image, once they have been found to fit.
struct TailLayout {
    uint32_t ramAddress;
    uint32_t ramLength;
    bool hasCartRam;
    uint32_t cartRamLength;
};

// Finds the variable blocks and proves that they fit, so the decoder can copy them without further
// tests. Each head is read only after the size is known to cover it. A size byte of 8 with address
// 0xC000 gives 8192 bytes ending at 0xE000. The sum cannot wrap, as the largest is 65535 + 255 *
// 1024.
bool CheckTail(const uint8_t* data, size_t size, TailLayout& tail) {
    if (size < kRamData) return false;
    tail.ramLength = uint32_t{data[kRamHead]} * 1024;
    tail.ramAddress = ReadLe16(data + kRamHead + 1);
    if (tail.ramAddress + tail.ramLength > kSmsMemorySize) return false;
    const size_t cartHead = kRamData + tail.ramLength;
    if (size < cartHead + 3) return false;
    // Any flag other than 1 means no cartridge RAM, and the length bytes are then ignored.
    tail.hasCartRam = data[cartHead] == 1;
    tail.cartRamLength = tail.hasCartRam ? ReadLe16(data + cartHead + 1) : 0;
    return size >= cartHead + 3 + tail.cartRamLength;
}
} // namespace

std::vector<uint8_t> StateEncodeSms() {
    if (!SmsMemoryImage || !SmsVdpVram) return {};
    const bool flat = SmsGameSwitches.FlatMemoryMap;
    const uint32_t ramAddress = flat ? 0x8000 : 0xC000;
    const uint32_t ramLength = flat ? 0x8000 : 0x2000;
    uint32_t cartLength = 0;
    // End is inclusive: a range from 0x8000 to 0xBFFF gives 0x4000 bytes. The flat map stores no
    // cartridge RAM, since its length stays 0.
    if (!flat && BatteryRamRange.End > BatteryRamRange.Start)
        cartLength = BatteryRamRange.End - BatteryRamRange.Start + 1;
    // The length field in the file has 16 bits.
    if (cartLength > 0xFFFF) cartLength = 0xFFFF;
    // The zero fill matters: without cartridge RAM the last three bytes stay 0, which the loader
    // reads as an absent block.
    std::vector<uint8_t> image(kRamData + ramLength + 3 + cartLength, 0);
    uint8_t* p = image.data();
    std::memcpy(p, "TSMS", 4);
    p[4] = 1;
    p[5] = 0;
    p[6] = 0x83;
    p[7] = 0x39;
    for (int i = 0; i < 12; ++i)
        WriteLe16(p + kZ80Regs + 2 * i, static_cast<uint16_t>(*Z80Slot(i)));
    p[kZ80Iff1] = Z80Context.Iff1;
    p[kZ80Iff1 + 1] = Z80Context.Iff2;
    p[kZ80Iff1 + 2] = Z80Context.InterruptMode;
    p[kZ80Iff1 + 3] = Z80Context.I;
    p[kZ80Iff1 + 4] = Z80Context.R;
    std::memcpy(p + kVdpRegs, SmsVdpRegisters.Registers, 11);
    const SmsVdpPortStateRecord& port = SmsVdpPortState;
    WriteLe16(p + kVdpAddress, static_cast<uint16_t>(port.Address));
    p[kVdpAddress + 2] = port.Latch ? 1 : 0;
    p[kVdpAddress + 3] = port.FirstByte;
    p[kVdpAddress + 4] = port.AccessCode;
    p[kVdpAddress + 5] = port.ReadBuffer;
    StateEncodePsgBlock(p + kPsg);
    SmsFmSaveRegisters(p + kFm);
    EncodeMachine(p + kMachine);
    p[kFmUnitState] = SmsFmUnitState;
    std::memcpy(p + kCram, SmsVdpCram, kSmsCramBytes);
    std::memcpy(p + kVram, SmsVdpVram, kSmsVramSize);
    p[kRamHead] = static_cast<uint8_t>(ramLength / 1024);
    WriteLe16(p + kRamHead + 1, static_cast<uint16_t>(ramAddress));
    std::memcpy(p + kRamData, SmsMemoryImage + ramAddress, ramLength);
    uint8_t* cart = p + kRamData + ramLength;
    if (cartLength > 1) {
        cart[0] = 1;
        WriteLe16(cart + 1, static_cast<uint16_t>(cartLength));
        std::memcpy(cart + 3, BatteryRam, cartLength);
    } else {
        image.resize(kRamData + ramLength + 3);
    }
    return image;
}

bool StateDecodeSms(const uint8_t* data, size_t size) {
    if (!SmsMemoryImage || !SmsVdpVram || !data) return false;
    // Bytes 4 and 5 are written by the encoder but not compared here.
    if (size < kRamData || std::memcmp(data, "TSMS", 4) != 0 || data[6] != 0x83 || data[7] != 0x39)
        return false;
    TailLayout tail;
    // The last point of refusal. Everything below writes to the live machine, so a new check
    // belongs above this line.
    if (!CheckTail(data, size, tail)) return false;

    for (int i = 0; i < 12; ++i) {
        uint32_t& slot = *Z80Slot(i);
        // Only the low half comes from the file; the upper 16 bits of the slot are kept.
        slot = (slot & 0xFFFF0000u) | ReadLe16(data + kZ80Regs + 2 * i);
    }
    Z80Context.Iff1 = data[kZ80Iff1] & 1;
    Z80Context.Iff2 = data[kZ80Iff1 + 1] & 1;
    // Values above 2 become 2, so the Z80 gets only modes 0 to 2.
    Z80Context.InterruptMode = data[kZ80Iff1 + 2] > 2 ? 2 : data[kZ80Iff1 + 2];
    Z80Context.I = data[kZ80Iff1 + 3];
    Z80Context.R = data[kZ80Iff1 + 4];
    std::memcpy(SmsVdpRegisters.Registers, data + kVdpRegs, 11);
    SmsVdpPortStateRecord& port = SmsVdpPortState;
    // Decoded before the address, whose mask depends on it. For a palette write, a stored 0x0045
    // becomes 0x05 on the Master System and also on the Game Gear, while 0x0025 becomes 0x05 and
    // 0x25.
    port.AccessCode = data[kVdpAddress + 4] & 3;
    port.Address =
        ReadLe16(data + kVdpAddress) & (port.AccessCode == SmsVdpAccess::PaletteWrite
                                            ? (SmsCurrentModel == SmsModel::GameGear ? 0x3Fu : 0x1Fu)
                                            : 0x3FFFu);
    port.Latch = data[kVdpAddress + 2] != 0;
    port.FirstByte = data[kVdpAddress + 3];
    port.ReadBuffer = data[kVdpAddress + 5];
    StateDecodePsgBlock(data + kPsg);
    SmsFmLoadRegisters(data + kFm);
    DecodeMachine(data + kMachine);
    // Bit 0 stays as the running machine has it and the rest comes from the file: 0x03 loaded over
    // a current 0 gives 0x02.
    SmsFmUnitState = static_cast<uint8_t>((data[kFmUnitState] & 0xFE) | (SmsFmUnitState & 1));
    std::memcpy(SmsVdpCram, data + kCram, kSmsCramBytes);
    std::memcpy(SmsVdpVram, data + kVram, kSmsVramSize);
    std::memcpy(SmsMemoryImage + tail.ramAddress, data + kRamData, tail.ramLength);
    if (tail.hasCartRam) std::memcpy(BatteryRam, data + kRamData + tail.ramLength + 3, tail.cartRamLength);

    // Set before the refresh, so that it starts from Mode4 and not from the mode in use before the
    // load.
    SmsVdpCurrentMode = SmsVdpMode::Mode4;
    SmsVdpRefresh();
    // Comes after the bank registers, RAM and cartridge RAM have been restored. Flat maps and
    // blocks of another size skip it.
    if (data[kRamHead] == 8 && !SmsGameSwitches.FlatMemoryMap) SmsRebuildMemoryImage();
    return true;
}

bool StateSaveSmsFile(const char* path) {
    const std::vector<uint8_t> image = StateEncodeSms();
    // An empty image means there is no machine to save, and the file at path is left alone.
    if (image.empty()) return false;
    return StateSaveImage(path, image.data(), image.size());
}

bool StateLoadSmsFile(const char* path) {
    // Bytes past the largest layout are not read.
    std::vector<uint8_t> image;
    if (!StateReadImage(path, kMaxFileSize, image)) return false;
    return StateDecodeSms(image.data(), image.size());
}

// Folder "saves", image "roms/Game.v1.sms" and slot 3 give "saves/Game.v1.ss3" on the Master
// System: only the last extension goes. An empty folder adds no slash, which keeps the name
// relative.
bool StateSmsSlotFileName(const char* folder, const char* imagePath, int slot, char* out, size_t outSize) {
    std::string name(imagePath);
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    path += SmsCurrentModel == SmsModel::GameGear ? ".sg" : ".ss";
    // A slot outside 0 to 9 falls back to 0, so the suffix is one digit.
    path += static_cast<char>('0' + (slot < 0 || slot > 9 ? 0 : slot));
    // The extra byte is the terminating zero; out is not written when the name is too long.
    if (path.size() + 1 > outSize) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
