// sms_trace: runs a Master System family image (SG-1000 and SC-3000 ones too) without a window and logs
// what the program does with the machine: every VDP register write, the status reads with the value
// read, the interrupt entries with the address they return to, writes to the ROM area and the mapper
// registers, the ports other than the VDP's and the PSG's, and per frame the Z80's state. A debugging
// tool; the events carry the frame, the frame's line and the stack pointer.
//
//   sms_trace IMAGE [--frames N] [--country usa|japan|europe] [--quiet-from FRAME] [--png FILE]
//                   [--release-irq-when-taken]
//
// --quiet-from keeps only the frame lines from that frame on; --png writes the last frame's picture;
// --release-irq-when-taken runs the Z80 with the interrupt request dropped when it is taken (the VDP
// holds it until its status is read), to see whether a program depends on that.
//
// The tool is linked with the frame's hook installation wrapped (--wrap), so that the traced hooks go
// on top of the machine's own at every frame.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "sms/sms_machine.h"
#include "sms/sms_vdp.h"
#include "tests/tools/frame_capture.h"
#include "z80/z80.h"

// SmsInstallHandlers, by its mangled name, as the linker's wrapping sees it.
extern "C" void __real__Z18SmsInstallHandlersv();
extern "C" void __wrap__Z18SmsInstallHandlersv();

namespace {
int Frame = 0;
bool Quiet = false;
long IrqEntries = 0;
uint16_t LastPushed = 0;
Z80HandlerTableRecord Machine;

void Event(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Event(const char* format, ...) {
    if (Quiet) return;
    std::printf("f%d l%d sp=%04X iff=%d: ", Frame, FrameLine, Z80Context.SP & 0xFFFF, Z80Context.Iff1);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

bool IsVdpControl(uint8_t port) {
    return port == 0xBF || port == 0xBD;
}

uint8_t TracePortIn(uint16_t port) {
    const uint8_t held = SmsVdpRegisters.Status;
    const uint8_t value = Machine.portIn(port);
    const uint8_t p = static_cast<uint8_t>(port);
    if (IsVdpControl(p))
        Event("status read %02X (flags held %02X)", value, held);
    else if (p != 0xBE && p != 0x7E && p != 0x7F)
        Event("in %02X -> %02X", p, value);
    return value;
}

void TracePortOut(uint16_t port, uint8_t value) {
    const uint8_t p = static_cast<uint8_t>(port);
    const bool second = SmsVdpPortState.Latch;
    const uint8_t first = SmsVdpPortState.FirstByte;
    Machine.portOut(port, value);
    if (IsVdpControl(p)) {
        if (second && (value >> 6) == 2 && (value & 0x3F) < 16) Event("R%d := %02X", value & 0x3F, first);
    } else if (p != 0xBE && p != 0x7E && p != 0x7F) {
        Event("out %02X := %02X", p, value);
    }
}

void NoteWrite(uint16_t address, unsigned value) {
    if (address < 0xC000 || address >= 0xFFFC) Event("write [%04X] := %02X", address, value);
}

void TraceWrite8(uint16_t address, uint8_t value) {
    NoteWrite(address, value);
    Machine.write8(address, value);
}

void TraceWrite16(uint16_t address, uint16_t value) {
    NoteWrite(address, value & 0xFF);
    NoteWrite(static_cast<uint16_t>(address + 1), value >> 8);
    LastPushed = value;
    Machine.write16(address, value);
}

const uint8_t* TraceAddressToPointer(uint16_t address) {
    if (address == 0x0038) {
        ++IrqEntries;
        Event("enter 0038, returns to %04X", LastPushed);
    }
    return Machine.AddressToPointer(address);
}

Country ParseCountry(const std::string& name) {
    if (name == "europe") return Country::Europe;
    if (name == "japan") return Country::Japan;
    return Country::Usa;
}
} // namespace

void __wrap__Z18SmsInstallHandlersv() {
    __real__Z18SmsInstallHandlersv();
    Machine = Z80HandlerTable;
    Z80HandlerTable.portIn = TracePortIn;
    Z80HandlerTable.portOut = TracePortOut;
    Z80HandlerTable.write8 = TraceWrite8;
    Z80HandlerTable.write16 = TraceWrite16;
    Z80HandlerTable.AddressToPointer = TraceAddressToPointer;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: sms_trace IMAGE [--frames N] [--country usa|japan|europe] [--quiet-from F]\n"
                     "                 [--png FILE] [--release-irq-when-taken]\n");
        return 2;
    }
    int frames = 60, quietFrom = 1 << 30;
    bool releaseWhenTaken = false;
    Country country = Country::Usa;
    std::string png;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool hasValue = i + 1 < argc;
        if (opt == "--release-irq-when-taken")
            releaseWhenTaken = true;
        else if (opt == "--frames" && hasValue)
            frames = std::atoi(argv[++i]);
        else if (opt == "--quiet-from" && hasValue)
            quietFrom = std::atoi(argv[++i]);
        else if (opt == "--country" && hasValue)
            country = ParseCountry(argv[++i]);
        else if (opt == "--png" && hasValue)
            png = argv[++i];
        else {
            std::fprintf(stderr, "sms_trace: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    if (image.empty() || image.size() > kSmsBiosOffset) {
        std::fprintf(stderr, "sms_trace: cannot read %s\n", argv[1]);
        return 1;
    }
    CurrentMachine = MachineKind::MasterSystem;
    SmsCurrentModel = SmsModel::MasterSystem;
    SMSBIOSDisable = 1;
    for (uint8_t& p : PadButtons)
        p = 0xFF;
    if (!SmsInit(static_cast<uint8_t>(country), 2, false)) return 1;
    // The cartridge window as the loader fills it: the image repeated.
    std::memset(RomImage, 0, kSmsBiosOffset);
    std::memcpy(RomImage, image.data(), image.size());
    RomSize = static_cast<uint32_t>(image.size());
    const uint32_t rounded = (RomSize + 0x3FFF) & ~0x3FFFu;
    for (uint32_t at = rounded; at < kSmsBiosOffset; at += rounded)
        std::memcpy(RomImage + at, RomImage, std::min(rounded, kSmsBiosOffset - at));
    uint8_t forced = 0xFF;
    SmsLookUpGame(forced);
    if (forced != 0xFF && forced != static_cast<uint8_t>(country) && !SmsInit(forced, 2, false)) return 1;
    SmsHardReset();
    if (releaseWhenTaken) Z80Context.InterruptLines |= Z80IrqClearOnAccept;
    for (Frame = 0; Frame < frames; ++Frame) {
        Quiet = Frame >= quietFrom;
        const long before = IrqEntries;
        SmsRunFrame();
        const uint8_t* r = SmsVdpRegisters.Registers;
        std::printf("end f%d pc=%04X sp=%04X iff=%d lines=%02X status=%02X mode=%d R0=%02X R1=%02X "
                    "interrupts=%ld\n",
                    Frame, Z80Context.Pc & 0xFFFF, Z80Context.SP & 0xFFFF, Z80Context.Iff1,
                    Z80Context.InterruptLines, SmsVdpRegisters.Status, static_cast<int>(SmsVdpCurrentMode),
                    r[0], r[1], IrqEntries - before);
    }
    if (!png.empty()) {
        const RgbPicture picture = CaptureFrame();
        std::printf("colours in the active display: %d\n", picture.DistinctColours(32, 24, 288, 216));
        if (!WritePng(picture, png)) std::fprintf(stderr, "sms_trace: cannot write %s\n", png.c_str());
    }
    SmsFreeMemories();
    return 0;
}
