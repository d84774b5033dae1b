// talo_soak MACHINE SECONDS [SEED]: runs a machine (genesis or sms) on our test cartridge with random pad
// input for the time given, saving a state at random frames and loading one of the states saved so far
// at others. Built with the sanitizers, it reports what goes wrong; at the end it checks that the
// process's memory stayed flat (resident size no more than 16 MB above what it was after the first
// minute's worth of frames) and exits non-zero otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "media/gen_state_file.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: talo_soak genesis|sms SECONDS [SEED]\n");
        return 2;
    }
    const std::string machine = argv[1];
    const int seconds = std::atoi(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::random_device{}();
    const bool genesis = machine == "genesis";
    if (!genesis && machine != "sms") return 2;
    std::mt19937 random(seed);
    FuzzQuietHost();

    if (genesis) {
        FuzzGenesisStart(FuzzGenesisCartridge());
    } else {
        const std::vector<uint8_t> cartridge = FuzzSmsCartridge();
        SmsCurrentModel = SmsModel::MasterSystem;
        CurrentMachine = MachineKind::MasterSystem;
        if (!SmsInit(0, 2, false)) return 1;
        std::memcpy(RomImage, cartridge.data(), cartridge.size());
        RomSize = static_cast<uint32_t>(cartridge.size());
        FuzzSmsStart(0);
    }
    const std::string folder = FuzzFolder();
    std::vector<std::string> states;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long frames = 0, saves = 0, loads = 0, baseline = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (uint8_t& pad : PadButtons)
            pad = static_cast<uint8_t>(random());
        if (genesis)
            FuzzGenesisRunFrames(1);
        else
            FuzzSmsRunFrames(1);
        ++frames;
        const unsigned roll = random() % 200;
        if (roll == 0) {
            const std::string path = folder + "/soak" + std::to_string(states.size() % 8) + ".state";
            const bool saved = genesis ? StateSaveGenesisFile(path.c_str()) : StateSaveSmsFile(path.c_str());
            if (!saved) {
                std::fprintf(stderr, "talo_soak: the state at frame %ld was not saved\n", frames);
                return 1;
            }
            if (states.size() < 8) states.push_back(path);
            ++saves;
        } else if (roll == 1 && !states.empty()) {
            const std::string& path = states[random() % states.size()];
            const bool loaded = genesis ? StateLoadGenesisFile(path.c_str()) : StateLoadSmsFile(path.c_str());
            if (!loaded) {
                std::fprintf(stderr, "talo_soak: %s did not load at frame %ld\n", path.c_str(), frames);
                return 1;
            }
            ++loads;
        }
        if (frames == 3600) baseline = ResidentKb();
    }
    const long resident = ResidentKb();
    std::printf("talo_soak %s: seed %u, %ld frames, %ld states saved, %ld loaded, resident %ld KB (after "
                "3600 frames %ld KB)\n",
                machine.c_str(), seed, frames, saves, loads, resident, baseline);
    if (baseline && resident > baseline + 16 * 1024) {
        std::fprintf(stderr, "talo_soak: memory grew by %ld KB\n", resident - baseline);
        return 1;
    }
    return 0;
}
