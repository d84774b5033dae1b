// The Master System family's power-up, hard and soft resets and the per-game table.
#include "sms/sms_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/crc32.h"
#include "common/host_services.h"
#include "common/regular_file.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_fm_unit.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "z80/z80.h"

// SmsLookUpGame derives the game's switches and forced country from the cartridge's CRC. SmsInit
// allocates the memories, builds the video and sound tables and, on request, calls SmsHardReset,
// which fills the Z80's memory from the BIOS or the cartridge. The lookup has to come first, since
// the BIOS choice reads its switches and SmsInit takes the country. SmsFreeMemories releases the
// memories and the border picture.
uint8_t* SmsMemoryImage = nullptr;
uint8_t* SmsVdpVram = nullptr;
SmsMachineStateRecord SmsMachineState = {};
SmsGameSwitchesRecord SmsGameSwitches = {};

// The low two bits force a country unless they are 3, so flags 0x00 still have an effect: they
// force country 0. Flags 0x23 keep the country and select the EEPROM; 0x41 forces country 1 and
// the flat map.
const uint32_t SmsGameTable[kSmsGameTableRows][2] = {
    {0x72420F38, 0x02}, {0x2D48C1D3, 0x02}, {0x1B10A951, 0x02}, {0xC0E25D62, 0x02}, {0x45C50294, 0x02},
    {0x5F5D13AF, 0x02}, {0x29822980, 0x02}, {0x6C827520, 0x00}, {0xC9DBF936, 0x02}, {0xC352C7EB, 0x02},
    {0xA577CE46, 0x02}, {0x58FA27C6, 0x02}, {0x395AE757, 0x02}, {0x0047B615, 0x02}, {0x1575581D, 0x02},
    {0x96B3F29E, 0x02}, {0x5B3B922C, 0x02}, {0xD6F2BFCA, 0x02}, {0xAA4D4B5A, 0x04}, {0xB840A446, 0x06},
    {0x283712A9, 0x06}, {0x32759751, 0x09}, {0x100B77B2, 0x10}, {0x36EBCD6D, 0x23}, {0x3D8D0DD6, 0x23},
    {0xBB38CFD7, 0x23}, {0x578A8A38, 0x23}, {0x092F29D6, 0x41}, {0xF691F9C7, 0x41}, {0x5D9F11CA, 0x41},
    {0x2EC28526, 0x41}, {0x622010E1, 0x41},
};

namespace {
// The RomImage block this machine allocated; a window left by another machine is replaced by it.
uint8_t* smsRomBlock = nullptr;

uint8_t* AllocateZeroed(uint32_t size) {
    uint8_t* block = new (std::nothrow) uint8_t[size + kSmsGuardBytes];
    if (block) std::memset(block, 0, size + kSmsGuardBytes);
    return block;
}

constexpr uint8_t kGgPortsAtReset[7] = {0xC0, 0x7F, 0xFF, 0x00, 0xFF, 0x00, 0xFF};

// Reads up to the BIOS area's size from the configured file; false when there is none.
bool LoadBios() {
    if (SmsGameSwitches.FlatMemoryMap || SMSBIOSDisable != 0) return false;
    const char* path = GGBIOS;
    if (SmsCurrentModel == SmsModel::MasterSystem) {
        path = CurrentCountry == static_cast<uint8_t>(Country::Japan)    ? SMSJAPBIOS
               : CurrentCountry == static_cast<uint8_t>(Country::Europe) ? SMSEURBIOS
                                                                         : SMSUSABIOS;
    }
    if (path[0] == '\0') return false;
    std::FILE* file = RegularFileOpen(path);
    if (!file) return false;
    // A file shorter than the area leaves the rest as SmsHardReset filled it, with cartridge
    // bytes.
    std::fread(RomImage + kSmsBiosOffset, 1, kSmsBiosSize, file);
    std::fclose(file);
    return true;
}
} // namespace

bool SmsInit(uint8_t country, uint8_t soundRate, bool hard) {
    if (RomImage != smsRomBlock || !RomImage) {
        uint8_t* block = AllocateZeroed(kSmsRomImageSize);
        if (!block) return false;
        // A window of another machine holds at least the 4 MB cartridge window.
        if (RomImage) std::memcpy(block, RomImage, kRomWindowSize);
        delete[] RomImage;
        RomImage = smsRomBlock = block;
    }
    if (!SmsMemoryImage && !(SmsMemoryImage = AllocateZeroed(kSmsMemorySize))) return false;
    if (!SmsVdpVram && !(SmsVdpVram = AllocateZeroed(kSmsVramSize))) return false;

    CurrentCountry = country;
    if (country == static_cast<uint8_t>(Country::Europe))
        FrameRate = 50;
    else if (country < 3)
        FrameRate = 60;
    SmsVdpBuildTables();
    CurrentWaveFormat = soundRate;
    AudioClose();
    AudioOpen();
    const uint32_t clock = FrameRate == 50 ? 3546666 : 3579540;
    const uint32_t rate = static_cast<uint32_t>(SoundRateHz(soundRate));
    PsgBuildTables(rate, clock, static_cast<uint32_t>(FrameRate));
    SmsFmBuildTables(rate, clock, static_cast<uint32_t>(FrameRate));
    if (hard) SmsHardReset();
    GgBorderLoad();
    SmsMachineState.SmsResetButton = 0x10;
    // Mode4 matches the tables built above; ChooseModeAndHeight switches both at the next frame if
    // the game uses an older mode.
    SmsVdpCurrentMode = SmsVdpMode::Mode4;
    SmsVdpRegisters.ActiveLine = 0xFF; // between frames
    return true;
}

void SmsHardReset() {
    SmsMachineStateRecord& m = SmsMachineState;
    std::memset(SmsVdpVram, 0, kSmsVramSize);
    std::memset(SmsVdpCram, 0, sizeof SmsVdpCram);
    std::memset(SmsVdpCramShadow, 0, sizeof SmsVdpCramShadow);
    SmsVdpReset();
    Z80Reset();
    PsgReset();
    SmsFmReset();
    Eeprom93c46Reset();
    // A non-zero low nibble keeps the FM unit out of the sound: EndFrameSound then clears the mix
    // buffer instead of rendering FM.
    SmsFmUnitState |= 0x0A;

    // Without a BIOS file this area mirrors the cartridge. The copy must come before LoadBios,
    // which writes over it.
    std::memcpy(RomImage + kSmsBiosOffset, RomImage, kSmsBiosSize);
    if (LoadBios()) {
        std::memcpy(SmsMemoryImage, RomImage + kSmsBiosOffset, 0xC000);
        // 0xE7 has bit 3 clear and bit 6 set, BIOS on and cartridge off; 0xAB below is the
        // reverse.
        m.SmsMemoryControl = 0xE7;
    } else {
        std::memcpy(SmsMemoryImage, RomImage, 0xC000);
        m.SmsMemoryControl = 0xAB;
        SmsMemoryImage[0xC000] = 0xAB;
        // With no BIOS to set up a stack, the cartridge gets its stack pointer here; this must
        // follow Z80Reset.
        Z80Context.SP = 0xDFF0;
    }
    m.SmsMapperControl = 0;
    m.SmsBankRegisters[0] = 0;
    m.SmsBankRegisters[1] = 1;
    m.SmsBankRegisters[2] = 2;
    // 0xDFFC-0xDFFF is the work RAM that also appears at the mapper addresses 0xFFFC-0xFFFF, so
    // control 0 and banks 0, 1 and 2 are stored there to agree with the registers above.
    static constexpr uint8_t kMapperMirror[4] = {0, 0, 1, 2};
    std::memcpy(SmsMemoryImage + 0xDFFC, kMapperMirror, 4);
    std::memcpy(m.SmsGgPorts, kGgPortsAtReset, sizeof kGgPortsAtReset);
    GameGearStereo = m.SmsGgPorts[6];
    m.SmsResetButton = 0x10;
    // SmsRunFrame clears just bit 0, so bit 1 is left to arm the late start again.
    if (m.SmsFirstFrameState != 0) m.SmsFirstFrameState = 3;
    GgBorderLoad();
}

// The Game Gear has no reset button, so it restarts fully. Elsewhere the press is left for the
// program to read, and the Z80 runs on from where it was.
void SmsSoftReset() {
    if (SmsCurrentModel == SmsModel::GameGear) {
        SmsHardReset();
        return;
    }
    SmsMachineState.SmsResetButton = 0;
}

void SmsLookUpGame(uint8_t& country) {
    SmsGameSwitches = {};
    SmsMachineState.SmsFirstFrameState = 0;
    // With no image the CRC is 0, which matches no row, so the cleared switches and the caller's
    // country stand.
    const uint32_t crc = RomImage ? Crc32(RomImage, RomSize < kRomWindowSize ? RomSize : kRomWindowSize) : 0;
    for (const auto& row : SmsGameTable) {
        if (row[0] != crc) continue;
        const uint32_t flags = row[1];
        if ((flags & SmsGameFlag::CountryMask) != 3)
            country = static_cast<uint8_t>(flags & SmsGameFlag::CountryMask);
        SmsGameSwitches.NoSlot2Register = flags & SmsGameFlag::NoSlot2Register;
        SmsGameSwitches.NameTableMask = flags & SmsGameFlag::NameTableMask;
        if (flags & SmsGameFlag::LateFirstFrame) SmsMachineState.SmsFirstFrameState = 3;
        if (flags & SmsGameFlag::SerialEeprom) {
            SmsGameSwitches.SerialEeprom = true;
            BatteryRamRange = {0, 128};
        }
        SmsGameSwitches.FlatMemoryMap = flags & SmsGameFlag::FlatMemoryMap;
        return;
    }
}

void SmsFreeMemories() {
    // A window that another machine allocated is left alone. Clearing the pointers makes the next
    // SmsInit allocate afresh.
    if (RomImage == smsRomBlock) {
        delete[] RomImage;
        RomImage = nullptr;
    }
    smsRomBlock = nullptr;
    delete[] SmsMemoryImage;
    delete[] SmsVdpVram;
    SmsMemoryImage = SmsVdpVram = nullptr;
    std::free(GgBorderPicture);
    GgBorderPicture = nullptr;
}
