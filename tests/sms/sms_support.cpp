/*
 * Builds cartridge images and temporary paths for the tests, and takes the machine, whose state is
 * global, from power-on to teardown. SetUp clears the settings and state an earlier case may have
 * left; Start then initialises the machine, fills the ROM window, looks the game up and resets,
 * after which RunFrames or RunZ80 can run it. A case therefore needs Start, or an SmsInit of its
 * own, before it uses the machine's memories.
 */
#include "tests/sms/sms_support.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/crc32.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "z80/z80.h"

std::vector<uint8_t> LoadSmsProgram(const char* name) {
    // A file that cannot be opened makes the begin iterator equal to the end one, which gives the
    // empty result.
    std::ifstream in(std::string(TALO_SMS_PROGRAM_DIR) + "/" + name + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {
// The folder of SmsTempPath, removed with what it holds when the process ends.
struct ProcessFolder {
    std::string path = testing::TempDir() + "talo_sms_" + std::to_string(getpid());
    ProcessFolder() { std::filesystem::create_directories(path); }
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

std::string SmsTempPath(const std::string& name) {
    static const ProcessFolder folder;
    return folder.path + "/" + name;
}

std::vector<uint8_t> ForceCrc32(const std::vector<uint8_t>& data, uint32_t target) {
    // A CRC step shifts the register right by eight and XORs in one table entry, so the top byte
    // of the result comes from that entry alone. The 256 top bytes all differ, so this inverse
    // table tells which entry was used.
    uint8_t topIndex[256];
    for (int i = 0; i < 256; ++i)
        topIndex[Crc32Table[i] >> 24] = static_cast<uint8_t>(i);
    // Undoes the final inversion to get the register as it stands after data; ~target is likewise
    // the register wanted at the end.
    const uint32_t state = ~Crc32(data.data(), data.size());
    uint32_t w = ~target;
    // Four steps back from the wanted register give the value that state XORed with the four new
    // bytes must have, hence the XOR below; the bytes go out lowest first. For target 0xFFFFFFFF,
    // w starts and stays 0, and the tail is state itself.
    for (int k = 0; k < 4; ++k) {
        const uint8_t index = topIndex[w >> 24];
        w = ((w ^ Crc32Table[index]) << 8) | index;
    }
    const uint32_t bytes = w ^ state;
    return {static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes >> 16),
            static_cast<uint8_t>(bytes >> 24)};
}

std::vector<uint8_t> NumberedBanks(int banks) {
    std::vector<uint8_t> image(static_cast<size_t>(banks) * 0x4000, 0);
    for (int b = 0; b < banks; ++b) {
        image[b * 0x4000 + 0x100] = static_cast<uint8_t>(b);
        image[b * 0x4000 + 0x3FFF] = static_cast<uint8_t>(b);
    }
    return image;
}

void SmsMachine::SetUp() {
    SmsFreeMemories();
    SMSBIOSDisable = 0;
    SMSUSABIOS[0] = SMSJAPBIOS[0] = SMSEURBIOS[0] = GGBIOS[0] = '\0';
    SMSSpriteLimitDisable = 0;
    TotallyPointlessMode = 0;
    CurrentRenderMode = 0;
    SmsFmUnitState = 0;
    SkipRender = 0;
    DisplayFormat = 0;
    BatteryRamRange = {0, 0};
    std::memset(BatteryRam, 0, sizeof BatteryRam);
    for (uint8_t& p : PadButtons)
        p = 0xFF;
    CurrentMachine = MachineKind::MasterSystem;
    // What a power-on leaves outside the resets: no pending VDP flags, no half-written control pair.
    SmsVdpRegisters.Status = 0;
    SmsVdpPortState = {};
    SmsNextLineInterrupt = 0xFF;
    SmsMachineState = {};
}

void SmsMachine::TearDown() {
    SmsFreeMemories();
    CurrentMachine = MachineKind::None;
    // SetUp does not set the model, so it is put back here for the next case.
    SmsCurrentModel = SmsModel::MasterSystem;
}

void SmsMachine::Start(const std::vector<uint8_t>& image, SmsModel model, Country country) {
    SmsCurrentModel = model;
    ASSERT_TRUE(SmsInit(static_cast<uint8_t>(country), 2, false));
    std::memset(RomImage, 0, kRomWindowSize);
    uint32_t size = static_cast<uint32_t>(image.size());
    if (size) std::memcpy(RomImage, image.data(), size);
    RomSize = size;
    // Rounds up to whole 16 KB banks: 0x6000 bytes repeat every 0x8000, zero padding included. An
    // empty image gives 0, which must skip the loop because at would never advance.
    const uint32_t rounded = (size + 0x3FFF) & ~0x3FFFu;
    for (uint32_t at = rounded; rounded && at < kRomWindowSize; at += rounded)
        std::memcpy(RomImage + at, RomImage, std::min(rounded, kRomWindowSize - at));
    uint8_t forced = 0xFF;
    SmsLookUpGame(forced);
    // 0xFF means the table forces no country. The image is not copied again after a second
    // SmsInit, so that call has to leave RomImage and RomSize alone.
    if (forced != 0xFF && forced != static_cast<uint8_t>(country)) {
        ASSERT_TRUE(SmsInit(forced, 2, false));
    }
    SmsHardReset();
}

void SmsMachine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        SmsRunFrame();
}

void SmsMachine::RunZ80(int cycles) {
    SmsInstallHandlers();
    Z80Context.CycleBudget = cycles;
    Z80Context.CyclesAfterSlice = 0;
    Z80Run();
}

uint8_t SmsMachine::Ram(uint16_t address) const {
    return SmsMemoryImage[address];
}
