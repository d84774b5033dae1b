// Fuzz target: the Master System state file loaded into a machine running our cartridge, then a few
// frames run; a refused file must leave the machine exactly as it was.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/shared_state.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kSmsStateFlatFileSize + 0x10000) return 0;
    // The machine a few frames into our cartridge, kept as a state and restored before every input.
    static std::vector<uint8_t> running;
    if (running.empty()) {
        FuzzQuietHost();
        const std::vector<uint8_t> cartridge = FuzzSmsCartridge();
        SmsCurrentModel = SmsModel::MasterSystem;
        CurrentMachine = MachineKind::MasterSystem;
        if (!SmsInit(0, 2, false)) std::abort();
        std::memset(RomImage, 0, kRomWindowSize);
        std::memcpy(RomImage, cartridge.data(), cartridge.size());
        RomSize = static_cast<uint32_t>(cartridge.size());
        FuzzSmsStart(0);
        FuzzSmsRunFrames(2);
        running = StateEncodeSms();
        if (running.empty()) std::abort();
    }
    if (!StateDecodeSms(running.data(), running.size())) std::abort();
    const std::vector<uint8_t> before = StateEncodeSms();
    if (!StateDecodeSms(data, size)) {
        if (StateEncodeSms() != before) std::abort();
        return 0;
    }
    FuzzSmsRunFrames(2);
    return 0;
}
