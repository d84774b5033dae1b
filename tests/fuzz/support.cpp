/*
 * Puts a Genesis or Master System machine into a known state for a fuzz run and supplies the
 * files, dialog answers and input slices the targets work with. A target first silences the host,
 * which also creates the process's folder, then starts a machine and steps it by frames. The
 * Genesis start copies its cartridge into RomImage itself, while the Master System start works on
 * the image and RomSize already there. FuzzChosenPath is the shared answer that the path choosers
 * give.
 */
#include "tests/fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"
#include "media/battery_ram_files.h"
#if __has_include("sms/sms_machine.h")
#include "sms/sms_machine.h"
#endif

std::string FuzzChosenPath;

namespace {

std::string folder;

// The error_code overload keeps a failed removal from throwing, since an exception leaving an exit
// handler would terminate the process.
void RemoveFolder() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

// A path too long for the buffer counts as cancelled, not cut short: with size 8, seven characters
// and the terminator fit, eight are refused.
bool Choose(char* path, size_t size) {
    if (FuzzChosenPath.empty() || FuzzChosenPath.size() >= size) return false;
    std::memcpy(path, FuzzChosenPath.c_str(), FuzzChosenPath.size() + 1);
    return true;
}

void Store(char* setting, size_t size, const std::string& text) {
    std::snprintf(setting, size, "%s", text.c_str());
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void PutWords(std::vector<uint8_t>& b, size_t at, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        b[at++] = static_cast<uint8_t>(w >> 8);
        b[at++] = static_cast<uint8_t>(w);
    }
}

// Stays true once set, so FuzzGenesisStart also tests the memory pointers.
bool genesisUp = false;

} // namespace

const std::string& FuzzFolder() {
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. The process id keeps parallel runs out of each other's
        // files.
        folder = std::string(base && *base ? base : "/tmp") + "/talo_fuzz_" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        std::atexit(RemoveFolder);
    }
    return folder;
}

std::string FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // An empty vector may hand over a null pointer, so nothing is written then; the file is still
    // created, or emptied.
    if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::string FuzzWriteFile(const std::string& name, const std::vector<uint8_t>& data) {
    return FuzzWriteFile(name, data.data(), data.size());
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> FuzzReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void FuzzQuietHost() {
    HostDialogs = {
        [](const char*, const char*, const char*, char* path, size_t size) { return Choose(path, size); },
        [](const char*, const char*, const char*, const char*, char* path, size_t size) {
            return Choose(path, size);
        },
        nullptr,
        [](const char*, const char*) {},
        [](const char*, const char* const*, int, int initial) { return initial; },
    };
    HostMessages.Show = [](const char*) {};
    Store(SRMFiles, sizeof SRMFiles, FuzzFolder());
    Store(PatchFiles, sizeof PatchFiles, FuzzFolder());
    Store(SxMFiles, sizeof SxMFiles, FuzzFolder());
    Store(BRMFiles, sizeof BRMFiles, FuzzFolder());
}

std::vector<uint8_t> FuzzGenesisCartridge(size_t size) {
    // The minimum leaves room for the vectors, the header and the code, which ends at 0x281.
    std::vector<uint8_t> b(size < 0x400 ? 0x400 : size, 0xFF);
    PutBe32(b, 0, 0x00FFFE00); // stack
    PutBe32(b, 4, 0x00000200); // reset
    for (size_t v = 8; v < 0x100; v += 4)
        PutBe32(b, v, 0x00000280); // every other vector: rte
    std::memcpy(b.data() + 0x100, "SEGA GENESIS    ", 16);
    std::memset(b.data() + 0x150, ' ', 48);
    std::memcpy(b.data() + 0x150, "FUZZ CARTRIDGE", 14);
    std::memset(b.data() + 0x1F0, ' ', 3);
    std::memcpy(b.data() + 0x1F0, "JUE", 3);
    // The $8F02 write makes the VDP address advance by 2 after each data write. The branch at
    // 0x22A counts from 0x22C: 0xF2 is -14, giving 0x21E, the addq.
    PutWords(b, 0x200,
             {
                 0x46FC, 0x2000,         // move.w #$2000,sr
                 0x4BF9, 0x00C0, 0x0004, // lea $C00004,a5
                 0x3ABC, 0x8144,         // move.w #$8144,(a5): display on
                 0x3ABC, 0x8F02,         // move.w #$8F02,(a5)
                 0x2ABC, 0xC000, 0x0000, // move.l #$C0000000,(a5): CRAM write
                 0x41F9, 0x00A1, 0x0003, // lea $A10003,a0
                 0x5240,                 // loop: addq.w #1,d0
                 0x1210,                 // move.b (a0),d1
                 0x3B40, 0xFFFC,         // move.w d0,-4(a5): data port
                 0x31C1, 0xF000,         // move.w d1,$F000.w: work RAM
                 0x60F2,                 // bra.s loop
             });
    PutWords(b, 0x280, {0x4E73}); // rte
    return b;
}

void FuzzGenesisStart(const std::vector<uint8_t>& cartridge) {
    CurrentMachine = MachineKind::Genesis;
    if (!genesisUp || !RomImage || !Vram) { // another machine may have freed the Genesis memories
        if (!GenPowerUp(0, 2, 0)) std::abort();
        genesisUp = true;
    }
    // Clearing first keeps the tail of a longer, earlier cartridge from showing behind a shorter
    // one.
    std::memset(RomImage, 0, kRomWindowSize);
    const size_t n = std::min<size_t>(cartridge.size(), kRomWindowSize);
    std::memcpy(RomImage, cartridge.data(), n);
    RomSize = static_cast<uint32_t>(n);
    GenHardReset();
}

void FuzzGenesisRunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        // Only the last frame is rendered: for 3 frames the flag goes true, true, false.
        SkipRender = i + 1 < frames;
        GenRunFrame();
    }
}

#if __has_include("sms/sms_machine.h")
std::vector<uint8_t> FuzzSmsCartridge() {
    std::vector<uint8_t> b(0x8000, 0);
    // The two writes to $BF form a pair, value then register, so register 1 gets $E0. No ei
    // follows the di, so the frame interrupt is never taken and needs no handler. The jump counts
    // from offset 21: 0xF7 is -9, back to the in at 12.
    const uint8_t code[] = {
        0xF3,             // di
        0x31, 0xF0, 0xDF, // ld sp,$DFF0
        0x3E, 0xE0,       // ld a,$E0: display and frame interrupt on
        0xD3, 0xBF,       // out ($BF),a
        0x3E, 0x81,       // ld a,$81
        0xD3, 0xBF,       // out ($BF),a
        0xDB, 0xDC,       // loop: in a,($DC)
        0x32, 0x00, 0xC0, // ld ($C000),a
        0xD3, 0xBE,       // out ($BE),a
        0x18, 0xF7,       // jr loop
    };
    std::memcpy(b.data(), code, sizeof code);
    std::memcpy(b.data() + 0x7FF0, "TMR SEGA", 8);
    b[0x7FFF] = 0x4C;
    return b;
}

void FuzzSmsStart(uint8_t country) {
    CurrentMachine = MachineKind::MasterSystem;
    if (!SmsInit(country, 2, false)) std::abort();
    // 0xFF means the lookup asked for no country. Another country than the one given needs a
    // second SmsInit, before the reset.
    uint8_t forced = 0xFF;
    SmsLookUpGame(forced);
    if (forced != 0xFF && forced != country && !SmsInit(forced, 2, false)) std::abort();
    SmsHardReset();
}

void FuzzSmsRunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        SkipRender = i + 1 < frames;
        SmsRunFrame();
    }
}
#endif

uint8_t FuzzInput::Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
}

// Two bytes are used up even when below is 0. The value before the remainder is at most 65535;
// 4660 with below 100 gives 60.
uint32_t FuzzInput::Number(uint32_t below) {
    const uint32_t v = uint32_t{Byte()} | uint32_t{Byte()} << 8;
    return below ? v % below : 0;
}

// A count beyond what is left gives a shorter slice, without padding zeros.
std::vector<uint8_t> FuzzInput::Take(size_t count) {
    if (count > size) count = size;
    std::vector<uint8_t> out(data, data + count);
    data += count;
    size -= count;
    return out;
}

std::vector<uint8_t> FuzzInput::Rest() {
    return Take(size);
}
