#include "media/vgm_log.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/shared_state.h"
#include "media/log_file.h"
#include "sms/sms_vdp.h"
#include "sound/psg.h"
#include "sound/ym2413.h"
#include "sound/ym2612.h"
#include "sound/ym2612_tables.h"

FILE* VgmLogFile = nullptr;
VgmLogStateRecord VgmLogState;

namespace {

constexpr uint32_t kHeaderSize = 0x40;
constexpr uint32_t kVersion = 0x101;
constexpr uint32_t kGd3Version = 0x100;
constexpr const char* kNotes = "File created with Talo Velmora QX r5";

LogFileState LogFile;
uint32_t FlushedSamples; // the total of the waits that reached the file

void InstallHooks(bool open) {
    if (open) {
        VgmLogHooks = {VgmLogPsgWrite, VgmLogGgStereoWrite, VgmLogYm2413Write, VgmLogYm2612Write,
                       VgmLogAdvanceFrame};
    } else {
        VgmLogHooks = {};
    }
}

// Writes out the command buffer; false (with the log completed from what reached the file, and closed)
// when the file refused it.
bool FlushBuffer() {
    VgmLogStateRecord& s = VgmLogState;
    const bool ok = LogFileAppend(VgmLogFile, LogFile, s.Buffer, s.BufferFill);
    s.BufferFill = 0;
    if (ok) {
        FlushedSamples = s.TotalSamples;
    } else {
        s.TotalSamples = FlushedSamples; // the lost buffer's waits are not in the file
        VgmLogStop();
    }
    return ok;
}

// Appends one command; the buffer goes to the file once it is nearly full.
void Emit(std::initializer_list<uint8_t> bytes) {
    if (!VgmLogFile) return;
    VgmLogStateRecord& s = VgmLogState;
    for (uint8_t b : bytes)
        s.Buffer[s.BufferFill++] = b;
    if (s.BufferFill > kVgmLogBufferSize - 5) FlushBuffer();
}

// Brings the log's clock up to the current line (plus extra samples into it), as wait commands.
void Wait(int64_t extra) {
    VgmLogStateRecord& s = VgmLogState;
    const int line = std::clamp(FrameLine, 0, kMaxFrameLines - 1);
    int64_t wait = s.LineSamples[line] + extra - s.FramePosition;
    while (wait > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<int64_t>(wait, 65535));
        wait -= piece;
        s.FramePosition += piece;
        s.TotalSamples += piece;
        if (piece == 735) {
            Emit({0x62});
        } else if (piece == 882) {
            Emit({0x63});
        } else {
            Emit({0x61, static_cast<uint8_t>(piece), static_cast<uint8_t>(piece >> 8)});
        }
    }
}

bool OnGameGear() {
    return CurrentMachine == MachineKind::MasterSystem && SmsCurrentModel == SmsModel::GameGear;
}

// The PSG's registers as the eleven bytes that restore them: the four volumes, the three tones (latch
// with the low bits, then the high bits) and the noise control. Only the bits the PSG uses are kept,
// so every byte stays in its own register's group. On the Game Gear a PSG write first restores the
// stereo byte from the stereo register itself.
void DumpPsg(bool psgWrite) {
    if (!FlushBuffer()) return;
    if (psgWrite && OnGameGear()) Emit({0x4F, GameGearStereo});
    const uint8_t* r = PsgRegisters.Registers;
    for (int channel = 0; channel < 4; ++channel) {
        Emit({0x50, static_cast<uint8_t>(0x90 + channel * 0x20 + (r[channel * 2 + 1] & 0x0F))});
    }
    for (int tone = 0; tone < 3; ++tone) {
        Emit({0x50, static_cast<uint8_t>(0x80 + tone * 0x20 + (r[tone * 2] & 0x0F))});
        Emit({0x50, static_cast<uint8_t>(PsgRegisters.ToneHigh[tone * 2] & 0x3F)});
    }
    Emit({0x50, static_cast<uint8_t>(0xE0 + (r[6] & 0x0F))});
    VgmLogState.PsgStarted = 1;
}

void EmitYm2612(int part, uint8_t reg, uint8_t value) {
    Emit({static_cast<uint8_t>(0x52 + part), reg, value});
}
void EmitYm2612Both(uint8_t reg) {
    EmitYm2612(0, reg, Ym2612Registers[reg]);
    EmitYm2612(1, reg, Ym2612Registers[256 + reg]);
}

// The YM2413's state as register writes: the user instrument, instruments and volumes, the frequencies
// with every channel keyed off, and the rhythm mode without its keys.
void DumpYm2413() {
    if (!FlushBuffer()) return;
    const Ym2413RegistersRecord& r = Ym2413Registers;
    for (uint8_t i = 0; i < 8; ++i)
        Emit({0x51, i, r.UserInstrument[i]});
    for (uint8_t ch = 0; ch < 9; ++ch)
        Emit({0x51, static_cast<uint8_t>(0x30 + ch), r.InstrumentVolume[ch]});
    for (uint8_t ch = 0; ch < 9; ++ch) {
        Emit({0x51, static_cast<uint8_t>(0x10 + ch), r.FnumLow[ch]});
        Emit({0x51, static_cast<uint8_t>(0x20 + ch), static_cast<uint8_t>(r.BlockKey[ch] & ~0x10)});
    }
    Emit({0x51, 0x0E, static_cast<uint8_t>(r.Rhythm & 0x20)});
    VgmLogState.FmStarted = 1;
}

// The YM2612's state as register writes: all channels keyed off, the global registers, the operators,
// the frequencies (high latches before the low bytes that take them), then algorithms and pans.
void DumpYm2612() {
    if (!FlushBuffer()) return;
    for (uint8_t channel : {0, 4, 1, 5, 2, 6})
        EmitYm2612(0, 0x28, channel);
    for (uint8_t reg : {0x22, 0x27, 0x2B})
        EmitYm2612(0, reg, Ym2612Registers[reg]);
    for (int reg = 0x30; reg <= 0x9E; ++reg) {
        if ((reg & 3) != 3) EmitYm2612Both(static_cast<uint8_t>(reg));
    }
    const Ym2612PortStateRecord& p = Ym2612PortState;
    for (int i = 0; i < 3; ++i) {
        EmitYm2612(0, static_cast<uint8_t>(0xA4 + i), p.HighLatchesPart1[i]);
        EmitYm2612(1, static_cast<uint8_t>(0xA4 + i), p.HighLatchesPart2[i]);
    }
    for (int i = 0; i < 3; ++i)
        EmitYm2612Both(static_cast<uint8_t>(0xA0 + i));
    for (int i = 0; i < 3; ++i)
        EmitYm2612(0, static_cast<uint8_t>(0xAC + i), p.HighLatchesChannel3[i]);
    for (int i = 0; i < 3; ++i)
        EmitYm2612(0, static_cast<uint8_t>(0xA8 + i), Ym2612Registers[0xA8 + i]);
    for (int i = 0; i < 3; ++i)
        EmitYm2612Both(static_cast<uint8_t>(0xB0 + i));
    for (int i = 0; i < 3; ++i)
        EmitYm2612Both(static_cast<uint8_t>(0xB4 + i));
    VgmLogState.FmStarted = 1;
}

// The file name of a cartridge path without its folder and extension.
std::string FileStem(const char* path, size_t capacity) {
    const std::string whole(path, strnlen(path, capacity));
    const size_t slash = whole.find_last_of("/\\");
    std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string Gd3GameName() {
    switch (CurrentMachine) {
    case MachineKind::MasterSystem:
        return SmsCurrentModel == SmsModel::GameGear ? FileStem(LastGGROM, sizeof LastGGROM)
                                                     : FileStem(LastSMSROM, sizeof LastSMSROM);
    case MachineKind::Genesis: return FileStem(LastGenesisROM, sizeof LastGenesisROM);
    case MachineKind::SegaCd: return std::string(GameName, strnlen(GameName, 48));
    default: return {};
    }
}

const char* Gd3SystemName() {
    const bool usa = CurrentCountry == static_cast<uint8_t>(Country::Usa);
    switch (CurrentMachine) {
    case MachineKind::MasterSystem:
        if (SmsCurrentModel == SmsModel::GameGear) return "Sega Game Gear";
        // A Master System running in a TMS9918 mode plays an SG-1000 or SC-3000 cartridge.
        if (SmsVdpCurrentMode != SmsVdpMode::Mode4) return "Sega Game 1000";
        return "Sega Master System";
    case MachineKind::Genesis: return usa ? "Sega Genesis" : "Sega Mega Drive";
    case MachineKind::SegaCd: return usa ? "Sega CD" : "Sega Mega CD";
    default: return "";
    }
}

// The end command and the GD3 tag: eleven strings, each byte of the text followed by a zero byte.
std::vector<uint8_t> BuildTail() {
    const std::string game = Gd3GameName();
    const std::string strings[11] = {"", "", game, "", Gd3SystemName(), "", "", "", "", "", kNotes};
    std::vector<uint8_t> tail = {0x66, 'G', 'd', '3', ' ', 0, 0, 0, 0, 0, 0, 0, 0};
    WriteLe32(tail.data() + 5, kGd3Version);
    for (const std::string& text : strings) {
        for (char c : text)
            tail.insert(tail.end(), {static_cast<uint8_t>(c), 0});
        tail.insert(tail.end(), {0, 0});
    }
    WriteLe32(tail.data() + 9, static_cast<uint32_t>(tail.size() - 13));
    return tail;
}

} // namespace

int VgmLogStart(const char* path) {
    VgmLogStop();
    uint8_t header[kHeaderSize] = {'V', 'g', 'm', ' '};
    WriteLe32(header + 8, kVersion);
    VgmLogFile = LogFileCreate(LogFile, path, header, sizeof header);
    if (!VgmLogFile) return 0;
    VgmLogStateRecord& s = VgmLogState;
    s.PsgStarted = s.FmStarted = 0;
    s.TotalSamples = 0;
    FlushedSamples = 0;
    s.FramePosition = 0;
    s.BufferFill = 0;
    const int rate = FrameRate > 0 ? FrameRate : 60;
    s.FrameSamples = 44100 / rate;
    const uint32_t lines = rate == 60 ? 262 : 313;
    for (uint32_t i = 0; i < 314; ++i) {
        s.LineSamples[i] = i < lines ? i * 44100 / static_cast<uint32_t>(rate) / lines
                                     : static_cast<uint32_t>(s.FrameSamples);
    }
    InstallHooks(true);
    return 1;
}

void VgmLogStop() {
    if (!VgmLogFile) return;
    FILE* file = VgmLogFile;
    // Closed from here on: a failure below cannot come back in.
    VgmLogFile = nullptr;
    InstallHooks(false);
    VgmLogStateRecord& s = VgmLogState;
    if (LogFileAppend(file, LogFile, s.Buffer, s.BufferFill)) FlushedSamples = s.TotalSamples;
    s.BufferFill = 0;
    // Whatever a failed write left half-done goes; the log ends after its last complete write.
    LogFileCutBack(file, LogFile);
    const uint32_t gd3 = static_cast<uint32_t>(LogFile.Written) + 1;
    const std::vector<uint8_t> tail = BuildTail();
    const bool tagged = LogFileAppend(file, LogFile, tail.data(), tail.size());
    if (!tagged) LogFileCutBack(file, LogFile);
    const bool pal = FrameRate == 50;
    LogFilePatchLe32(file, 0x04, static_cast<uint32_t>(LogFile.Written) - 4);
    if (s.PsgStarted) LogFilePatchLe32(file, 0x0C, pal ? 3546895 : 3579545);
    if (s.FmStarted) {
        const bool ym2413 = CurrentMachine == MachineKind::MasterSystem;
        LogFilePatchLe32(file, 0x10, ym2413 ? (pal ? 3546895 : 3579545) : (pal ? 7600489 : 7670453));
    }
    if (tagged) LogFilePatchLe32(file, 0x14, gd3 - 0x14);
    LogFilePatchLe32(file, 0x18, FlushedSamples);
    LogFilePatchLe32(file, 0x24, static_cast<uint32_t>(FrameRate));
    std::fclose(file);
}

void VgmLogPsgWrite() {
    if (!VgmLogFile) return;
    Wait(0);
    if (!VgmLogState.PsgStarted) DumpPsg(true);
    Emit({0x50, VgmLogMailbox.PsgByte});
}

void VgmLogGgStereoWrite() {
    if (!VgmLogFile) return;
    Wait(0);
    if (!VgmLogState.PsgStarted) DumpPsg(false);
    Emit({0x4F, VgmLogMailbox.GameGearStereo});
}

void VgmLogYm2413Write() {
    if (!VgmLogFile) return;
    Wait(0);
    if (!VgmLogState.FmStarted) DumpYm2413();
    Emit({0x51, VgmLogMailbox.Ym2413Register, VgmLogMailbox.Value});
}

void VgmLogYm2612Write() {
    if (!VgmLogFile) return;
    const int part = (VgmLogMailbox.Ym2612Port >> 1) & 1;
    const uint8_t reg = Ym2612PortState.Latches[part * 2];
    int64_t extra = 0;
    if (reg == 0x2A && Ym2612FrameSamples > 0) {
        // The DAC's place within the line, from the chip's own sample rate to the log's 44,100 Hz.
        const int cycles = std::clamp(AccessCyclesToLineEnd, 0, 487);
        extra = int64_t{Ym2612DacLineOffsets[cycles]} * VgmLogState.FrameSamples / Ym2612FrameSamples;
    }
    Wait(extra);
    if (!VgmLogState.FmStarted) DumpYm2612();
    EmitYm2612(part, reg, VgmLogMailbox.Value);
}

void VgmLogAdvanceFrame() {
    if (!VgmLogFile) return;
    VgmLogState.FramePosition -= VgmLogState.FrameSamples;
}
