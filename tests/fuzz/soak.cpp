// talo_soak MACHINE SECONDS [SEED]: runs a machine with random pad input for the time given. The Genesis
// and the Master System run our test cartridge, saving a state at random frames and loading one of the
// states saved so far at others. The Sega CD runs our soak firmware (programs/soak_scd_bios.s) on a
// generated CUE disc; having no state files, it saves its backup RAM and a RAM cartridge through their
// real save path at random frames instead, and at others changes the disc as the host does: with the
// tray open (the firmware opens it now and then) the disc is chosen again and read when the tray closes;
// with the tray closed the machine is reset after the choice. Built with the sanitizers, it reports what
// goes wrong; at the end it checks that the process's memory stayed flat (resident size no more than
// 16 MB above what it was after the first minute's worth of frames) and exits non-zero otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/disc_links.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "media/battery_ram_files.h"
#include "media/gen_state_file.h"
#include "media/rom_load.h"
#include "media/rom_load_segacd.h"
#include "media/sms_state_file.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"
#include "tests/segacd/disc_files_support.h"

namespace {

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// What one machine does in the soak: one frame, and the two actions taken at random frames.
struct SoakMachine {
    virtual ~SoakMachine() = default;
    // One frame; false with a message when what the machine did there is wrong.
    virtual bool RunFrame() = 0;
    // A save (a state, or the backup RAM); false with a message when it failed.
    virtual bool Save(long frame) = 0;
    // A load of a saved state, or a disc change; false with a message when it failed.
    virtual bool Reload(long frame, std::mt19937& random) = 0;
    // A summary of what was done, for the closing line.
    virtual std::string Report() = 0;
    virtual bool Healthy() { return true; }
    long saves = 0, reloads = 0;
};

// The Genesis and the Master System: states saved into eight files in turn and loaded at random.
struct StateMachine : SoakMachine {
    explicit StateMachine(bool genesis) : genesis(genesis) {
        if (genesis) {
            FuzzGenesisStart(FuzzGenesisCartridge());
        } else {
            const std::vector<uint8_t> cartridge = FuzzSmsCartridge();
            SmsCurrentModel = SmsModel::MasterSystem;
            CurrentMachine = MachineKind::MasterSystem;
            if (!SmsInit(0, 2, false)) std::abort();
            std::memcpy(RomImage, cartridge.data(), cartridge.size());
            RomSize = static_cast<uint32_t>(cartridge.size());
            FuzzSmsStart(0);
        }
    }
    bool RunFrame() override {
        if (genesis)
            FuzzGenesisRunFrames(1);
        else
            FuzzSmsRunFrames(1);
        return true;
    }
    bool Save(long frame) override {
        const std::string path = FuzzFolder() + "/soak" + std::to_string(states.size() % 8) + ".state";
        if (!(genesis ? StateSaveGenesisFile(path.c_str()) : StateSaveSmsFile(path.c_str()))) {
            std::fprintf(stderr, "talo_soak: the state at frame %ld was not saved\n", frame);
            return false;
        }
        if (states.size() < 8) states.push_back(path);
        ++saves;
        return true;
    }
    bool Reload(long frame, std::mt19937& random) override {
        if (states.empty()) return true;
        const std::string& path = states[random() % states.size()];
        if (!(genesis ? StateLoadGenesisFile(path.c_str()) : StateLoadSmsFile(path.c_str()))) {
            std::fprintf(stderr, "talo_soak: %s did not load at frame %ld\n", path.c_str(), frame);
            return false;
        }
        ++reloads;
        return true;
    }
    std::string Report() override {
        return std::to_string(saves) + " states saved, " + std::to_string(reloads) + " loaded";
    }
    bool genesis;
    std::vector<std::string> states;
};

// The Sega CD on the soak firmware and a generated disc.
struct SegaCdMachine : SoakMachine {
    SegaCdMachine() {
        const std::string bios = std::string(TALO_SOAK_PROGRAM_DIR) + "/soak_scd_bios.bin";
        if (!std::ifstream(bios).good()) {
            std::fprintf(stderr, "talo_soak: %s is missing (no 68000 cross assembler?)\n", bios.c_str());
            std::exit(1);
        }
        cue = WriteCueDisc(FuzzFolder(), "SOAK DISC");
        DiscInstall();
        DiscHostLinks.SanitizeGameName = RomSanitizeGameName;
        DiscHostLinks.BramFormat = [](int which) { BramFormat(static_cast<uint8_t>(which)); };
        DiscHostLinks.SramLoad = SramLoad;
        BRMPerGame = 1;
        CountryAutoDetect = 0;
        std::snprintf(SCDUSABIOS, kSettingPathSize, "%s", bios.c_str());
        ChooseDisc();
        CurrentMachine = MachineKind::SegaCd;
        if (ScdPowerUp(0, 2, 1) != 1) std::abort();
        if (BatteryRamFile.Path[0] == '\0') {
            std::fprintf(stderr, "talo_soak: the disc was not identified at power-up\n");
            std::exit(1);
        }
        // A RAM cartridge, made by the window's command, saved with the backup RAM.
        FuzzChosenPath = FuzzFolder() + "/cartridge.brm";
        SramNewRamCart();
        if (BramCartridgeSize > 3) std::abort();
    }
    // The host's Load SegaCD Image: the image files closed, the chooser answered with our sheet.
    void ChooseDisc() {
        DiscCloseImage();
        FuzzChosenPath = cue;
        if (RomOpenSegaCdImageDialog() != 1 || CueTrackCount != 2) {
            std::fprintf(stderr, "talo_soak: the disc was refused\n");
            std::exit(1);
        }
    }
    bool RunFrame() override {
        const bool trayWasOpen = DiscStatus & kDiscStatusTrayOpen;
        ScdRunFrame();
        // The host's main loop advances the open tray's picture counter.
        if (DiscStatus & kDiscStatusTrayOpen)
            DiscStatus = static_cast<uint8_t>((DiscStatus & 0xC0) | ((DiscStatus + 1) & 0x3F));
        // The firmware's rounds (FF8020-FF8021) counted across resets.
        const uint16_t round =
            static_cast<uint16_t>(GateArraySubRegisters[0x20] << 8 | GateArraySubRegisters[0x21]);
        rounds += static_cast<uint16_t>(round - lastRound);
        lastRound = round;
        // Half the times the firmware opens the tray, the disc is chosen again right then.
        if (!trayWasOpen && (DiscStatus & kDiscStatusTrayOpen) && (flips++ & 1)) ChangeDisc();
        // A disc chosen with the tray open is read once the firmware has closed the tray and asked for the
        // table of contents (within 15 frames).
        if (trayCheck > 0 && !(DiscStatus & kDiscStatusTrayOpen) && --trayCheck == 0 &&
            (DiscStatus != 0 || DiscTocTrackCount() != 2)) {
            std::fprintf(stderr, "talo_soak: the disc chosen with the tray open was not read (status %02X)\n",
                         DiscStatus);
            return false;
        }
        return true;
    }
    static bool FileHolds(const std::string& path, const uint8_t* data, size_t size) {
        const std::vector<uint8_t> file = FuzzReadFile(path);
        return file.size() == size && std::memcmp(file.data(), data, size) == 0;
    }
    bool Save(long frame) override {
        SramSave();
        if (!FileHolds(BatteryRamFile.Path, BatteryRam, kBramInternalSize) ||
            !FileHolds(BramCartridgePath, BramCartridge, 8192u << BramCartridgeSize)) {
            std::fprintf(stderr, "talo_soak: the backup RAM saved at frame %ld is not in %s and %s\n", frame,
                         BatteryRamFile.Path, BramCartridgePath);
            return false;
        }
        ++saves;
        return true;
    }
    void ChangeDisc() {
        ChooseDisc();
        if (DiscStatus & kDiscStatusTrayOpen) {
            trayCheck = 15;
            ++trayChanges;
        } else {
            SramSave();
            ScdHardReset();
            lastRound = 0;
            ++resets;
        }
    }
    bool Reload(long frame, std::mt19937&) override {
        ChangeDisc();
        if (!(DiscStatus & kDiscStatusTrayOpen) &&
            (DiscStatus != 0 || std::strncmp(GameName, "SOAK DISC", 9))) {
            std::fprintf(stderr, "talo_soak: the disc changed at frame %ld was not read (status %02X)\n",
                         frame, DiscStatus);
            return false;
        }
        ++reloads;
        return true;
    }
    std::string Report() override {
        return std::to_string(rounds) + " firmware rounds, " + std::to_string(saves) + " backup-RAM saves, " +
               std::to_string(trayChanges) + " discs changed with the tray open and " +
               std::to_string(resets) + " with a reset";
    }
    // The firmware must get on with its rounds: a machine that stalls soaks nothing.
    bool Healthy() override { return rounds > 0; }
    std::string cue;
    uint16_t lastRound = 0;
    long rounds = 0, trayChanges = 0, resets = 0;
    unsigned flips = 0;
    int trayCheck = 0; // frames with the tray closed until the check of the disc chosen with it open
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: talo_soak genesis|sms|segacd SECONDS [SEED]\n");
        return 2;
    }
    const std::string name = argv[1];
    const int seconds = std::atoi(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : std::random_device{}();
    if (name != "genesis" && name != "sms" && name != "segacd") return 2;
    std::mt19937 random(seed);
    FuzzQuietHost();
    std::unique_ptr<SoakMachine> machine;
    if (name == "segacd")
        machine = std::make_unique<SegaCdMachine>();
    else
        machine = std::make_unique<StateMachine>(name == "genesis");

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    long frames = 0, baseline = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (uint8_t& pad : PadButtons)
            pad = static_cast<uint8_t>(random());
        if (!machine->RunFrame()) return 1;
        ++frames;
        const unsigned roll = random() % 200;
        if ((roll == 0 && !machine->Save(frames)) || (roll == 1 && !machine->Reload(frames, random)))
            return 1;
        if (frames == 3600) baseline = ResidentKb();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long resident = ResidentKb();
    std::printf("talo_soak %s: seed %u, %ld frames (%.0f per second), %s, resident %ld KB (after 3600 frames "
                "%ld KB)\n",
                name.c_str(), seed, frames, frames / elapsed, machine->Report().c_str(), resident, baseline);
    if (!machine->Healthy()) {
        std::fprintf(stderr, "talo_soak: the %s made no progress\n", name.c_str());
        return 1;
    }
    if (baseline && resident > baseline + 16 * 1024) {
        std::fprintf(stderr, "talo_soak: memory grew by %ld KB\n", resident - baseline);
        return 1;
    }
    return 0;
}
