// Fuzz target: the Master System state file loaded into a machine running our cartridge as each model
// the file may come from: the Master System, the Game Gear and the SG-1000 (its flat memory map), then a
// few frames run; a refused file must leave the machine exactly as it was. The first byte picks the model
// (modulo 3); the rest is the file.
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/shared_state.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

namespace {

// Powers the model up on our cartridge (the machine is set up again only when the model changes).
void StartModel(int model) {
    static int running = -1;
    if (model == running) return;
    const std::vector<uint8_t> cartridge = FuzzSmsCartridge();
    SmsCurrentModel = model == 1 ? SmsModel::GameGear : SmsModel::MasterSystem;
    CurrentMachine = MachineKind::MasterSystem;
    if (!SmsInit(0, 2, false)) std::abort();
    std::memset(RomImage, 0, kRomWindowSize);
    std::memcpy(RomImage, cartridge.data(), cartridge.size());
    RomSize = static_cast<uint32_t>(cartridge.size());
    FuzzSmsStart(0);
    SmsGameSwitches.FlatMemoryMap = model == 2;
    SmsHardReset();
    running = model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kSmsStateFlatFileSize + 0x10001) return 0;
    // Each model a few frames into our cartridge, kept as a state and restored before every input.
    static std::array<std::vector<uint8_t>, 3> running;
    if (running[0].empty()) {
        FuzzQuietHost();
        for (int model = 0; model < 3; ++model) {
            StartModel(model);
            FuzzSmsRunFrames(2);
            running[model] = StateEncodeSms();
            if (running[model].empty()) std::abort();
        }
    }
    const int model = data[0] % 3;
    StartModel(model);
    if (!StateDecodeSms(running[model].data(), running[model].size())) std::abort();
    const std::vector<uint8_t> before = StateEncodeSms();
    if (!StateDecodeSms(data + 1, size - 1)) {
        if (StateEncodeSms() != before) std::abort();
        return 0;
    }
    FuzzSmsRunFrames(2);
    return 0;
}
