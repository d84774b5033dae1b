// talo_headless: runs a Genesis cartridge image without a window. It powers the machine up, runs a number
// of frames with pad presses scripted per frame, and writes the last frame's picture as a PNG and the
// frames' sound as a WAV file. The cartridge is loaded as the emulator loads it: raw or interleaved, or
// from a ZIP archive, with its ".srm" file read from the current folder, or from the --srm-folder given,
// where it is also saved at the end. A test and debugging tool.
//
//   talo_headless CARTRIDGE [--frames N] [--png FILE] [--wav FILE] [--country usa|japan|europe] [--srm-folder
//   DIR]
//                 [--rate 11025|22050|44100] [--press FRAME:BUTTONS[:HOLD]]... [--shot FRAME:FILE]...
//
// BUTTONS are letters of pad 1: U D L R A B C S (start) X Y Z M (mode); HOLD is in frames (default 4).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "media/sms_rom_load.h"
#include "sms/sms_machine.h"
#include "tests/tools/frame_capture.h"

namespace {

struct Press {
    int frame;
    int hold;
    uint8_t mainMask;  // bits to clear in the main byte
    uint8_t extraMask; // bits to clear in the extra byte
};

bool ParseButtons(const std::string& s, uint8_t& mainMask, uint8_t& extraMask) {
    static const std::map<char, std::pair<int, int>> kButtons = {
        {'U', {0, 0}}, {'D', {0, 1}}, {'L', {0, 2}}, {'R', {0, 3}}, {'B', {0, 4}}, {'C', {0, 5}},
        {'A', {0, 6}}, {'S', {0, 7}}, {'Z', {1, 0}}, {'Y', {1, 1}}, {'X', {1, 2}}, {'M', {1, 3}}};
    mainMask = extraMask = 0;
    for (char ch : s) {
        auto it = kButtons.find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        if (it == kButtons.end()) return false;
        (it->second.first ? extraMask : mainMask) |= static_cast<uint8_t>(1u << it->second.second);
    }
    return true;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: talo_headless CARTRIDGE [--frames N] [--png FILE] [--wav FILE] [--country usa|japan|europe]\n"
        "                     [--srm-folder DIR]\n"
        "                     [--rate 11025|22050|44100] [--press FRAME:BUTTONS[:HOLD]]... [--shot "
        "FRAME:FILE]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cartridge = argv[1];
    int frames = 60;
    std::string pngPath, wavPath, srmFolder;
    uint8_t country = 0, rateIndex = 2;
    std::vector<Press> presses;
    std::map<int, std::string> shots;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return Usage();
        ++i;
        if (arg == "--frames") {
            frames = std::atoi(value);
        } else if (arg == "--png") {
            pngPath = value;
        } else if (arg == "--srm-folder") {
            srmFolder = value;
        } else if (arg == "--wav") {
            wavPath = value;
        } else if (arg == "--country") {
            const std::string c = value;
            country = c == "japan" ? 1 : c == "europe" ? 2 : 0;
        } else if (arg == "--rate") {
            const int r = std::atoi(value);
            rateIndex = r == 11025 ? 0 : r == 22050 ? 1 : 2;
        } else if (arg == "--press") {
            Press p{};
            char buttons[32] = {0};
            int hold = 4;
            if (std::sscanf(value, "%d:%31[A-Za-z]:%d", &p.frame, buttons, &hold) < 2) return Usage();
            p.hold = hold;
            if (!ParseButtons(buttons, p.mainMask, p.extraMask)) return Usage();
            presses.push_back(p);
        } else if (arg == "--shot") {
            int frame = 0;
            char file[1024] = {0};
            if (std::sscanf(value, "%d:%1023s", &frame, file) != 2) return Usage();
            shots[frame] = file;
        } else {
            return Usage();
        }
    }

    if (cartridge.size() >= sizeof LoadFilePath) {
        std::fprintf(stderr, "talo_headless: the path %s is too long\n", cartridge.c_str());
        return 1;
    }
    if (!srmFolder.empty()) {
        std::snprintf(SRMFiles, sizeof SRMFiles, "%s", srmFolder.c_str());
        std::snprintf(SxMFiles, sizeof SxMFiles, "%s", srmFolder.c_str());
    }
    // The Master System family by its extensions; everything else (a ZIP archive too) as a Genesis cartridge.
    std::string extension;
    const size_t dot = cartridge.find_last_of('.');
    if (dot != std::string::npos && cartridge.find_first_of("/\\", dot) == std::string::npos)
        for (char ch : cartridge.substr(dot))
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool sms = extension == ".sms" || extension == ".sg" || extension == ".sc" || extension == ".gg";
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", cartridge.c_str());
    if (sms) {
        CurrentMachine = MachineKind::MasterSystem;
        SmsCurrentModel = extension == ".gg" ? SmsModel::GameGear : SmsModel::MasterSystem;
        if (!SmsInit(country, rateIndex, false)) {
            std::fprintf(stderr, "talo_headless: out of memory\n");
            return 1;
        }
        RomLoadSms();
    } else {
        CurrentMachine = MachineKind::Genesis;
        if (!GenPowerUp(country, rateIndex, 0)) {
            std::fprintf(stderr, "talo_headless: out of memory\n");
            return 1;
        }
        // The loader takes raw and interleaved images and ZIP archives; it explains a refusal on stderr.
        RomLoadGenesis();
    }
    if (RomSize == 0) {
        std::fprintf(stderr, "talo_headless: %s was not loaded\n", cartridge.c_str());
        return 1;
    }
    if (sms)
        SmsHardReset();
    else
        GenHardReset();

    // Sound is kept only for a WAV file, and a picture is made only for the frames that are written.
    const bool keepSound = !wavPath.empty();
    std::vector<int16_t> sound;
    RgbPicture last;
    for (int f = 0; f < frames; ++f) {
        PadButtons[0] = PadButtons[1] = PadButtons[2] = PadButtons[3] = 0xFF;
        for (const Press& p : presses) {
            if (f >= p.frame && f < p.frame + p.hold) {
                PadButtons[0] &= static_cast<uint8_t>(~p.mainMask);
                PadButtons[1] &= static_cast<uint8_t>(~p.extraMask);
            }
        }
        if (sms) {
            SmsRunFrame();
        } else {
            IoResetSixButtonState(); // as the host does each time it reads the input
            GenRunFrame();
        }
        if (keepSound) sound.insert(sound.end(), SoundMixBuffer, SoundMixBuffer + 2 * SamplesPerFrame);
        auto shot = shots.find(f);
        const bool lastFrame = f == frames - 1 && !pngPath.empty();
        if (shot == shots.end() && !lastFrame) {
            PassFrame();
            continue;
        }
        last = CaptureFrame();
        if (shot != shots.end() && !WritePng(last, shot->second)) {
            std::fprintf(stderr, "talo_headless: cannot write %s\n", shot->second.c_str());
            return 1;
        }
    }
    if (!pngPath.empty() && !WritePng(last, pngPath)) {
        std::fprintf(stderr, "talo_headless: cannot write %s\n", pngPath.c_str());
        return 1;
    }
    if (!wavPath.empty() && !WriteWav(sound, SoundRateHz(rateIndex), wavPath)) {
        std::fprintf(stderr, "talo_headless: cannot write %s\n", wavPath.c_str());
        return 1;
    }
    if (!srmFolder.empty()) SramSave();
    if (sms)
        SmsFreeMemories();
    else
        GenFreeMemories();
    return 0;
}
