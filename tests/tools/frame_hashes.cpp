// talo_frame_hashes: runs every machine on a list of programs for a number of frames with the same
// scripted pad presses, and prints per program one hash of its pictures (each frame drawn by the Normal
// renderer into a 16-bit surface) and one of its sound (each frame's SoundMixBuffer). Two builds that
// print the same lines drew and played the same. Each program runs in a process of its own, loaded as
// the emulator loads it, with its battery RAM in an empty folder. A test tool.
//
//   talo_frame_hashes [--frames N] [--testdata DIR] [MACHINE:PATH]...
//
// MACHINE is genesis, sms, gg or sg (the Master System family, the image taken as that model), or segacd
// (PATH is a firmware, run on a generated CUE disc); a suffix -europe runs the European console. Without
// programs it runs the test build's own programs and those in DIR (../shared/testdata beside the repo).
// Output: "PICTURE SOUND MACHINE:NAME", or "missing MACHINE:NAME" for a program that is not there.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/render_settings.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "media/sms_rom_load.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"
#include "tests/segacd/disc_files_support.h"
#include "video/render.h"

namespace fs = std::filesystem;

namespace {

struct Program {
    std::string machine; // genesis, sms, gg, sg or segacd
    uint8_t country;
    std::string path;
    std::string label;
};

// FNV-1a, 64 bits.
struct Hash {
    uint64_t value = 0xCBF29CE484222325ull;
    void Add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ p[i]) * 0x100000001B3ull;
    }
};

// Pad 1's script: from frame 10 on, every 20 frames one control is held for 6 frames, in turn Start, A,
// Down, B, Right, C, Up, Left and, on the extra byte, X, Y, Z, Mode. Pad 2 stays released.
void ScriptPads(int frame) {
    PadButtons[0] = PadButtons[1] = PadButtons[2] = PadButtons[3] = 0xFF;
    if (frame < 10 || (frame - 10) % 20 >= 6) return;
    static const int kOrder[] = {7, 6, 1, 4, 3, 5, 0, 2, 10, 9, 8, 11};
    const int control = kOrder[((frame - 10) / 20) % 12];
    PadButtons[control < 8 ? 0 : 1] &= static_cast<uint8_t>(~(1u << (control & 7)));
}

void Quiet() {
    HostMessages.Show = [](const char*) {};
    HostDialogs.MessageBox = [](const char* caption, const char* text) {
        std::fprintf(stderr, "talo_frame_hashes: %s: %s\n", caption, text);
    };
}

// Loads and starts the program as the host does after a load; false when it was refused.
bool Start(const Program& p, const std::string& folder) {
    for (char* setting : {SRMFiles, SxMFiles, BRMFiles, PatchFiles, StateFiles, SMSStateFiles})
        std::snprintf(setting, kSettingPathSize, "%s", folder.c_str());
    if (p.machine == "segacd") {
        const std::string cue = WriteCueDisc(folder, "FRAME HASH DISC");
        std::snprintf(LastSegaCDImage, kSettingPathSize, "%s", cue.c_str());
        std::snprintf(SCDUSABIOS, kSettingPathSize, "%s", p.path.c_str());
        std::snprintf(SCDJAPBIOS, kSettingPathSize, "%s", p.path.c_str());
        std::snprintf(SCDEURBIOS, kSettingPathSize, "%s", p.path.c_str());
        BRMPerGame = 1;
        CountryAutoDetect = 0;
        DiscInstall();
        DiscHostLinks.SanitizeGameName = RomSanitizeGameName;
        DiscHostLinks.BramFormat = [](int which) { BramFormat(static_cast<uint8_t>(which)); };
        DiscHostLinks.SramLoad = SramLoad;
        if (!CueLoad()) return false;
        DiscSource = DiscSourceKind::Cue;
        CurrentMachine = MachineKind::SegaCd;
        return ScdPowerUp(p.country, 2, 1) == 1;
    }
    if (p.machine == "genesis") {
        std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", p.path.c_str());
        CurrentMachine = MachineKind::Genesis;
        if (!GenPowerUp(p.country, 2, 0)) return false;
        RomLoadGenesis();
        if (RomSize == 0) return false;
        GenHardReset();
        return true;
    }
    // The Master System family takes the model from the extension: a copy of the image carries it.
    const std::string copy = folder + "/" + fs::path(p.path).stem().string() + "." + p.machine;
    std::error_code error;
    if (!fs::copy_file(p.path, copy, error)) return false;
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", copy.c_str());
    CurrentMachine = MachineKind::MasterSystem;
    SmsCurrentModel = p.machine == "gg" ? SmsModel::GameGear : SmsModel::MasterSystem;
    if (!SmsInit(p.country, 2, false)) return false;
    RomLoadSms();
    if (RomSize == 0) return false;
    SmsHardReset();
    return true;
}

void RunFrame() {
    switch (CurrentMachine) {
    case MachineKind::Genesis:
        IoResetSixButtonState(); // as the host does each time it reads the input
        GenRunFrame();
        break;
    case MachineKind::SegaCd:
        IoResetSixButtonState();
        ScdRunFrame();
        // The host's main loop advances the open tray's picture counter.
        if (DiscStatus & kDiscStatusTrayOpen)
            DiscStatus = static_cast<uint8_t>((DiscStatus & 0xC0) | ((DiscStatus + 1) & 0x3F));
        break;
    default: SmsRunFrame(); break;
    }
}

void Stop() {
    switch (CurrentMachine) {
    case MachineKind::Genesis: GenFreeMemories(); break;
    case MachineKind::SegaCd:
        ScdFreeMemories();
        DiscCloseImage();
        break;
    default: SmsFreeMemories(); break;
    }
}

// Runs one program in this process and prints its line.
int Run(const Program& p, int frames) {
    char pattern[] = "/tmp/talo_frame_hashes_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    Quiet();
    int status = 0;
    if (!Start(p, folder)) {
        std::printf("refused %s\n", p.label.c_str());
        status = 1;
    } else {
        static uint16_t surface[640 * 480];
        CurrentRenderMode = static_cast<uint8_t>(RenderMode::Normal);
        Hash picture, sound;
        for (int f = 0; f < frames; ++f) {
            ScriptPads(f);
            SkipRender = 0;
            RunFrame();
            sound.Add(SoundMixBuffer, static_cast<size_t>(SamplesPerFrame) * 2 * sizeof(int16_t));
            if (SkipRender & 1) continue; // the frame asked not to be shown
            DisplaySurface = {reinterpret_cast<uint8_t*>(surface), 640 * 2};
            RenderFrame();
            DisplaySurface = {nullptr, 0};
            const DisplaySourceRectRecord r = DisplaySourceRect;
            for (int y = r.Top; y < r.Bottom; ++y)
                picture.Add(surface + y * 640 + r.Left, static_cast<size_t>(r.Right - r.Left) * 2);
        }
        std::printf("%016llx %016llx %s\n", static_cast<unsigned long long>(picture.value),
                    static_cast<unsigned long long>(sound.value), p.label.c_str());
        Stop();
    }
    std::fflush(stdout);
    fs::remove_all(folder);
    return status;
}

// The test build's programs and the shared test data, in a fixed order.
std::vector<Program> DefaultPrograms(const std::string& testdata) {
    std::vector<Program> list;
    const auto add = [&](const std::string& machine, uint8_t country, const std::string& path) {
        const std::string suffix = country == 2 ? "-europe" : "";
        list.push_back({machine, country, path, machine + suffix + ":" + fs::path(path).filename().string()});
    };
    const std::string m68k = TALO_PROGRAM_DIR, z80 = TALO_SMS_PROGRAM_DIR, own = TALO_HASH_PROGRAM_DIR;
    add("genesis", 0, own + "/busy_frame.bin");
    add("genesis", 2, own + "/busy_frame.bin");
    for (const char* name :
         {"frame_irqs", "z80_start", "tone", "cart_pads", "cart_sram", "cart_eeprom", "cart_banks"})
        add("genesis", 0, m68k + "/" + name + ".bin");
    for (const char* name : {"scd_test_bios", "disc_read_bios", "soak_scd_bios"})
        add("segacd", 0, m68k + "/" + name + ".bin");
    for (const char* model : {"sms", "gg"})
        for (const char* name : {"frame_counter", "early_ei_irq"})
            add(model, 0, z80 + "/" + name + ".bin");
    add("sms", 2, z80 + "/frame_counter.bin");
    add("sg", 0, z80 + "/early_ei_irq.bin");
    // The shared programs, by folder and extension.
    const struct {
        const char* folder;
        const char* extension;
        const char* machine;
    } kShared[] = {{"genesis", ".gen", "genesis"}, {"sms", ".sms", "sms"}, {"sg1000", ".sg", "sg"}};
    for (const auto& s : kShared) {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(testdata + "/" + s.folder, error))
            if (entry.path().extension() == s.extension) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        for (const std::string& f : files)
            add(s.machine, 0, f);
    }
    return list;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: talo_frame_hashes [--frames N] [--testdata DIR] [MACHINE[-europe]:PATH]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::string testdata = TALO_TESTDATA_DIR;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--testdata") && i + 1 < argc) {
            (arg == "--frames" ? frames = std::atoi(argv[++i]) : (testdata = argv[++i], 0));
            continue;
        }
        const size_t colon = arg.find(':');
        if (colon == std::string::npos) return Usage();
        std::string machine = arg.substr(0, colon);
        uint8_t country = 0;
        if (machine.size() > 7 && machine.compare(machine.size() - 7, 7, "-europe") == 0) {
            machine.resize(machine.size() - 7);
            country = 2;
        }
        if (machine != "genesis" && machine != "sms" && machine != "gg" && machine != "sg" &&
            machine != "segacd")
            return Usage();
        programs.push_back({machine, country, arg.substr(colon + 1), arg});
    }
    if (programs.empty()) programs = DefaultPrograms(testdata);

    int failures = 0;
    for (const Program& p : programs) {
        if (!fs::exists(p.path)) {
            std::printf("missing %s\n", p.label.c_str());
            ++failures;
            continue;
        }
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) std::exit(Run(p, frames));
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures ? 1 : 0;
}
