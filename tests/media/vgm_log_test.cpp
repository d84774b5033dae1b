// The VGM log: header fields, wait commands between writes, the chips' state dumps, the GD3 tag, and a
// log whose file stops taking writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/vgm_log.h"
#include "tests/media/log_test_support.h"
#include "tests/sound/sound_fixture.h"

namespace {

using M = SoundMachine;

// The tests drive the logger through the emulated sound chips, close the log, and parse the file
// back to compare its commands with the writes made. Start opens a log for a machine, chip writes
// and VgmLogEndFrame fill it, and Stop closes it and hands the bytes to ParseVgm, which checks the
// structure on the way. Writes and WaitsBeforeLastWrite then split the parsed commands into chip
// writes and elapsed time. Chip state set up before Start reaches the log only through the dump
// that precedes a chip's first logged write.
struct VgmCommand {
    uint8_t op;
    uint8_t a;
    uint8_t b;
    uint32_t wait; // samples of a wait command
};

// A log read back: the header, the commands up to the end command (or the end of the file) and the tag.
struct ParsedVgm {
    std::vector<uint8_t> bytes;
    // Waits and writes in file order; the end command is not stored but sets the flag below.
    std::vector<VgmCommand> commands;
    bool ended = false; // an end command closes the data
    std::vector<std::string> gd3;
    // Header fields are little-endian 32-bit values, addressed by their offset in the file.
    uint32_t Field(size_t at) const { return Le32At(bytes, at); }
};

ParsedVgm ParseVgm(const std::string& path) {
    ParsedVgm v;
    v.bytes = ReadWholeFile(path);
    const std::vector<uint8_t>& b = v.bytes;
    // The fixed header is 0x40 bytes. Testing the size first keeps the comparison and all later
    // field reads inside the buffer.
    if (b.size() < 0x40 || std::memcmp(b.data(), "Vgm ", 4) != 0) {
        ADD_FAILURE() << "no VGM header in " << path;
        return v;
    }
    // VGM offsets count from the field that holds them, so this one, at 0x04, is the file size
    // less 4.
    EXPECT_EQ(v.Field(0x04), b.size() - 4) << "end-of-file offset";
    EXPECT_EQ(v.Field(0x08), 0x101u);
    const uint32_t gd3Offset = v.Field(0x14);
    // The tag offset is relative to 0x14: a stored 0x2D means the tag starts at 0x41. Zero means
    // there is no tag, and the data then runs to the end of the file.
    const size_t dataEnd = gd3Offset ? gd3Offset + 0x14 : b.size();
    size_t at = 0x40;
    while (at < dataEnd) {
        const uint8_t op = b[at];
        // Lengths include the command byte. An unknown command also gets 3 here, but the next
        // check rejects it before the length is used.
        const size_t length = op == 0x62 || op == 0x63 || op == 0x66 ? 1 : op == 0x4F || op == 0x50 ? 2 : 3;
        if ((op < 0x4F || op > 0x53) && (op < 0x61 || op > 0x63) && op != 0x66) {
            ADD_FAILURE() << "unknown command " << int{op} << " at " << at;
            return v;
        }
        // Keeps the operand reads below inside the data and catches a log that was cut in the
        // middle of a command.
        if (at + length > dataEnd) {
            ADD_FAILURE() << "command cut off at " << at;
            return v;
        }
        // Leaving the loop without meeting this command is no failure here; the flag stays false
        // and the test decides, as a log on a full disk may lack it.
        if (op == 0x66) {
            v.ended = true;
            EXPECT_EQ(at + 1, dataEnd) << "the end command is the last of the data";
            break;
        }
        VgmCommand c{op, length > 1 ? b[at + 1] : uint8_t{0}, length > 2 ? b[at + 2] : uint8_t{0}, 0};
        // Samples at 44100 Hz: 0x62 is one frame at 60 Hz, 44100 / 60 = 735, and 0x63 one at 50
        // Hz, 44100 / 50 = 882. 0x61 carries its own 16-bit count, so one command waits at most
        // 65535.
        c.wait = op == 0x62 ? 735 : op == 0x63 ? 882 : op == 0x61 ? Le16At(b, at + 1) : 0;
        v.commands.push_back(c);
        at += length;
    }
    if (gd3Offset) {
        const size_t g = dataEnd;
        EXPECT_EQ(std::memcmp(b.data() + g, "Gd3 ", 4), 0);
        EXPECT_EQ(Le32At(b, g + 4), 0x100u);
        // The stored length leaves out the tag's first 12 bytes: the mark, the version and the
        // length itself.
        EXPECT_EQ(Le32At(b, g + 8), b.size() - g - 12) << "GD3 length";
        std::string text;
        // The strings are UTF-16 units, each closed by a zero unit, so an empty string adds an
        // empty entry. Only the low byte of a unit is kept, which is enough for the plain text
        // these tests compare.
        for (size_t p = g + 12; p + 1 < b.size(); p += 2) {
            const uint16_t unit = Le16At(b, p);
            if (unit == 0) {
                v.gd3.push_back(text);
                text.clear();
            } else {
                text.push_back(static_cast<char>(unit));
            }
        }
        EXPECT_EQ(v.gd3.size(), 11u);
        // Tests index the strings directly, so a tag with too few still gets 11 entries after its
        // failure was reported.
        v.gd3.resize(11);
    }
    return v;
}

// The commands that are not waits, and the waits between two of them.
std::vector<VgmCommand> Writes(const ParsedVgm& v) {
    std::vector<VgmCommand> out;
    for (const VgmCommand& c : v.commands)
        if (c.op < 0x61) out.push_back(c);
    return out;
}
// Steps back over waits that follow the last write, then collects the unbroken run of waits before
// it, inserting at the front to keep file order. The log must hold at least one write.
std::vector<uint32_t> WaitsBeforeLastWrite(const ParsedVgm& v) {
    std::vector<uint32_t> waits;
    size_t last = v.commands.size();
    while (last > 0 && v.commands[last - 1].op >= 0x61)
        --last;
    for (size_t i = last - 1; i > 0 && v.commands[i - 1].op >= 0x61; --i)
        waits.insert(waits.begin(), v.commands[i - 1].wait);
    return waits;
}

class VgmLogTest : public testing::Test {
  protected:
    // Stops a log that a failed test left open before removing its file; after a normal Stop there
    // is nothing left to close. The globals are shared by the whole process, so they go back to
    // defaults for the next test.
    void TearDown() override {
        VgmLogStop();
        std::remove(path_.c_str());
        CurrentMachine = MachineKind::None;
        CurrentCountry = 0;
        FrameRate = 60;
        SmsCurrentModel = SmsModel::MasterSystem;
        LastGenesisROM[0] = LastSMSROM[0] = LastGGROM[0] = '\0';
    }
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    void Start(MachineKind machine = MachineKind::Genesis) {
        CurrentMachine = machine;
        ASSERT_EQ(VgmLogStart(path_.c_str()), 1);
        ASSERT_NE(VgmLogFile, nullptr);
    }
    ParsedVgm Stop() {
        VgmLogStop();
        EXPECT_EQ(VgmLogFile, nullptr);
        return ParseVgm(path_);
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i)
            VgmLogEndFrame();
    }
    std::string path_ = TempLogPath("log.vgm");
};

TEST_F(VgmLogTest, LogWithoutWritesIsHeaderEndAndTag) {
    SoundMachine m;
    Start(MachineKind::None);
    // Ten frames pass, yet the sample count below stays 0: time is written only when a chip write
    // follows it.
    Frames(10);
    const ParsedVgm v = Stop();
    EXPECT_TRUE(v.ended);
    EXPECT_TRUE(v.commands.empty());
    EXPECT_EQ(v.Field(0x0C), 0u) << "PSG clock";
    EXPECT_EQ(v.Field(0x10), 0u) << "FM clock";
    // The end command is the single byte at 0x40, so the tag starts at 0x41.
    EXPECT_EQ(v.Field(0x14), 0x41u - 0x14) << "the tag follows the end command";
    EXPECT_EQ(v.Field(0x18), 0u) << "samples";
    EXPECT_EQ(v.Field(0x1C), 0u);
    EXPECT_EQ(v.Field(0x24), 60u);
    EXPECT_EQ(v.gd3, (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "",
                                               "File created with Talo Velmora QX r5"}));
}

struct Gd3Case {
    const char* name;
    MachineKind machine;
    SmsModel model;
    Country country;
    const char* game;
    const char* system;
};

TEST_F(VgmLogTest, TagNamesTheGameAndTheSystem) {
    static const Gd3Case kCases[] = {
        {"genesis_usa", MachineKind::Genesis, SmsModel::MasterSystem, Country::Usa, "Sonic", "Sega Genesis"},
        {"mega_drive", MachineKind::Genesis, SmsModel::MasterSystem, Country::Europe, "Sonic",
         "Sega Mega Drive"},
        {"master_system", MachineKind::MasterSystem, SmsModel::MasterSystem, Country::Japan, "Alex Kidd.v1",
         "Sega Master System"},
        {"game_gear", MachineKind::MasterSystem, SmsModel::GameGear, Country::Usa, "Columns",
         "Sega Game Gear"},
        {"sega_cd", MachineKind::SegaCd, SmsModel::MasterSystem, Country::Usa, "CD GAME", "Sega CD"},
        {"mega_cd", MachineKind::SegaCd, SmsModel::MasterSystem, Country::Japan, "CD GAME", "Sega Mega CD"},
    };
    // The three paths cover both kinds of slash and a name without a folder. Only the last
    // extension is cut, so the ".v1" of the second one stays in the title.
    std::strcpy(LastGenesisROM, "C:\\Games\\Genesis\\Sonic.bin");
    std::strcpy(LastSMSROM, "/home/player/sms/Alex Kidd.v1.sms");
    std::strcpy(LastGGROM, "Columns.gg");
    std::memset(GameName, ' ', 48);
    std::memcpy(GameName, "CD GAME", 7);
    for (const Gd3Case& c : kCases) {
        SmsCurrentModel = c.model;
        CurrentCountry = static_cast<uint8_t>(c.country);
        Start(c.machine);
        const ParsedVgm v = Stop();
        std::string game = c.game;
        // For the disc machines the title is the header's name field, GameName, with all its 48
        // bytes including the padding.
        if (c.machine == MachineKind::SegaCd) game.resize(48, ' ');
        EXPECT_EQ(v.gd3[2], game) << c.name;
        EXPECT_EQ(v.gd3[4], c.system) << c.name;
    }
    // TearDown does not touch GameName, so the test blanks it itself.
    std::memset(GameName, ' ', 48);
}

// A PSG write at (frame, line), then another at (frame, line); the waits written between them.
struct WaitCase {
    const char* name;
    int frameRate;
    int firstLine;
    int frames; // frame ends between the two writes
    int secondLine;
    std::vector<uint32_t> waits;
};

TEST_F(VgmLogTest, WaitsBetweenWritesFollowLinesAndFrames) {
    // 6000 frames at 60 Hz are 100 seconds, or 4410000 samples. That takes 67 waits of 65535, the
    // largest a command can hold, and one of 19155.
    std::vector<uint32_t> hundredSeconds(67, 65535);
    hundredSeconds.push_back(100 * 44100 - 67 * 65535);
    const WaitCase kCases[] = {
        {"same_line", 60, 40, 0, 40, {}},
        {"line_131_to_next_frame", 60, 131, 1, 0, {368}},
        {"next_frame_same_line", 60, 100, 1, 100, {735}},
        {"two_frames_same_line", 60, 100, 2, 100, {1470}},
        {"next_frame_at_50_hz", 50, 200, 1, 200, {882}},
        {"last_line_at_50_hz", 50, 0, 0, 312, {312 * 882 / 313}},
        {"hundred_seconds", 60, 0, 6000, 0, hundredSeconds},
    };
    for (const WaitCase& c : kCases) {
        // A new machine for each case, created with its frame rate before the log starts, since
        // the rate decides samples per frame, lines and clock.
        SoundMachine m(44100, static_cast<uint32_t>(c.frameRate));
        Start();
        M::At(c.firstLine, 486);
        PsgWrite(0x9F);
        Frames(c.frames);
        M::At(c.secondLine, 486);
        PsgWrite(0xBF);
        const ParsedVgm v = Stop();
        EXPECT_EQ(WaitsBeforeLastWrite(v), c.waits) << c.name;
        // Includes the waits before the first write, which the header's total counts as well.
        uint32_t total = 0;
        for (const VgmCommand& cmd : v.commands)
            total += cmd.wait;
        EXPECT_EQ(v.Field(0x18), total) << c.name;
        EXPECT_EQ(v.Field(0x24), static_cast<uint32_t>(c.frameRate)) << c.name;
        EXPECT_EQ(v.Field(0x0C), c.frameRate == 50 ? 3546895u : 3579545u) << c.name;
        EXPECT_EQ(v.Field(0x10), 0u) << c.name << ": only the PSG wrote";
    }
}

TEST_F(VgmLogTest, FirstPsgWriteRestoresThePsgFirst) {
    for (bool gameGear : {false, true}) {
        SoundMachine m;
        // Sets every register but the volume of the third channel, which the dump must then give
        // as silent, 0xDF.
        M::Psg({0x83, 0x12, 0x94, 0xA5, 0x3F, 0xC1, 0x01, 0xE6, 0xFA});
        // 0xB0 selects the second channel's volume, and the low four bits of 0x7E make it 14, so
        // the dump shows 0xBE.
        M::Psg({0xB0, 0x7E}); // a data byte into a volume: only its low bits count
        SmsCurrentModel = gameGear ? SmsModel::GameGear : SmsModel::MasterSystem;
        // The dump takes the stereo register itself, never a stale mailbox byte.
        GameGearStereo = 0x5A;
        VgmLogMailbox.GameGearStereo = 0x11;
        Start(gameGear ? MachineKind::MasterSystem : MachineKind::Genesis);
        PsgWrite(0x9F);
        const ParsedVgm v = Stop();
        // Put back here because TearDown does not reset the stereo register.
        GameGearStereo = 0xFF;
        std::vector<uint8_t> stream;
        for (const VgmCommand& c : Writes(v)) {
            stream.push_back(c.op);
            stream.push_back(c.a);
        }
        std::vector<uint8_t> expected;
        if (gameGear) expected = {0x4F, 0x5A};
        // Expected order: the four volumes, the three tones as latch and data byte, the noise, and
        // last the write that caused the dump.
        for (uint8_t b : {0x94, 0xBE, 0xDF, 0xFA, 0x83, 0x12, 0xA5, 0x3F, 0xC1, 0x01, 0xE6, 0x9F})
            expected.insert(expected.end(), {0x50, b});
        EXPECT_EQ(stream, expected) << "game gear " << gameGear;
    }
}

TEST_F(VgmLogTest, GameGearStereoWritesAfterThePsgDump) {
    SoundMachine m;
    SmsCurrentModel = SmsModel::GameGear;
    Start(MachineKind::MasterSystem);
    // The logging call takes its value from the mailbox, so it is filled before each call.
    VgmLogMailbox.GameGearStereo = 0xF0;
    VgmLogGgStereoWrite();
    VgmLogMailbox.GameGearStereo = 0x0F;
    VgmLogGgStereoWrite();
    const std::vector<VgmCommand> w = Writes(Stop());
    // The dump is 11 PSG writes, so the stereo writes are entries 11 and 12.
    ASSERT_EQ(w.size(), 13u) << "the PSG dump, then the two stereo writes";
    EXPECT_EQ(w[0].op, 0x50) << "a stereo write of its own starts no stereo entry before the dump";
    EXPECT_EQ(w[11].op, 0x4F);
    EXPECT_EQ(w[11].a, 0xF0);
    EXPECT_EQ(w[12].a, 0x0F);
}

TEST_F(VgmLogTest, FirstYm2612WriteDumpsTheChipWithAllChannelsKeyedOff) {
    SoundMachine m;
    M::YmChannel(4, 0xB0, 0x07);
    M::YmChannel(1, 0xA4, 0x22); // a pending frequency high byte
    M::YmOperator(5, 2, 0x40, 0x33);
    M::Ym(0, 0x2B, 0x80);
    Start();
    M::At(5, 486);
    M::Ym(1, 0xB4, 0xC0);
    // Of the logged port writes only data bytes become commands, each carrying its register. The
    // lone address write below therefore adds nothing.
    M::Ym(0, 0x28, 0xF0); // address writes are not logged, data writes are
    Ym2612WritePort(0, 0x30);
    const ParsedVgm v = Stop();
    const std::vector<VgmCommand> w = Writes(v);
    // 207 commands of dump and the two data writes made after Start.
    ASSERT_EQ(w.size(), 209u);
    // Register 0x28 numbers the channels 0, 1, 2 and 4, 5, 6, leaving out 3. The keys go off
    // before the other registers are restored, so that no note sounds from half-set values.
    static constexpr uint8_t kKeyOffOrder[6] = {0, 4, 1, 5, 2, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w[i].op, 0x52);
        EXPECT_EQ(w[i].a, 0x28);
        EXPECT_EQ(w[i].b, kKeyOffOrder[i]);
    }
    // Searches the dump alone, as the bound leaves out the last two commands. Where a register
    // stands within the dump is left open.
    auto has = [&](uint8_t op, uint8_t reg, uint8_t value) {
        for (size_t i = 0; i + 2 < w.size(); ++i)
            if (w[i].op == op && w[i].a == reg && w[i].b == value) return true;
        return false;
    };
    EXPECT_TRUE(has(0x52, 0x2B, 0x80));
    // Channel 4 is the second one of the upper register bank, so 0xB0 turns into 0xB1 and the
    // command is 0x53 instead of 0x52.
    EXPECT_TRUE(has(0x53, 0xB1, 0x07));
    EXPECT_TRUE(has(0x52, 0xA5, 0x22));
    EXPECT_TRUE(has(0x53, 0x46, 0x33));
    EXPECT_EQ(w[207].op, 0x53);
    EXPECT_EQ(w[207].a, 0xB4);
    EXPECT_EQ(w[207].b, 0xC0);
    EXPECT_EQ(w[208].op, 0x52);
    EXPECT_EQ(w[208].a, 0x28);
    EXPECT_EQ(w[208].b, 0xF0);
    EXPECT_EQ(v.Field(0x10), 7670453u);
    EXPECT_EQ(v.Field(0x0C), 0u);
    EXPECT_EQ(v.Field(0x18), 5u * 735 / 262);
}

TEST_F(VgmLogTest, DacWriteLandsWithinItsLineAndLaterWritesNeverWaitBack) {
    SoundMachine m;
    M::Ym(0, 0x2B, 0x80);
    Start();
    M::At(10, 0); // the end of line 10
    M::Ym(0, 0x2A, 0x40);
    // 7350 / 262, rounded down to 28.
    const uint32_t lineStart = 10 * 735 / 262;
    const uint32_t offset = Ym2612DacLineOffsets[0];
    // With an offset of 0 both writes would fall on the same sample, and the test could not show
    // that time never runs backwards.
    ASSERT_GT(offset, 0u);
    // This write's own time, sample 28, lies before the DAC write's. The log must add no wait for
    // it, since a wait cannot be negative.
    M::At(10, 486);
    PsgWrite(0x9F);
    const ParsedVgm v = Stop();
    EXPECT_EQ(v.Field(0x18), lineStart + offset);
    EXPECT_TRUE(WaitsBeforeLastWrite(v).empty());
}

TEST_F(VgmLogTest, AFileThatCannotBeWrittenOpensNoLog) {
    SoundMachine m;
    EXPECT_EQ(VgmLogStart("/nonexistent-folder/log.vgm"), 0);
    // Opening this device works but every write to it fails, so the start has to check that its
    // header was really written. The path above already fails at opening.
    EXPECT_EQ(VgmLogStart("/dev/full"), 0);
    EXPECT_EQ(VgmLogFile, nullptr);
    EXPECT_EQ(VgmLogHooks.PsgWrite, nullptr);
    PsgWrite(0x9F); // no log: nothing happens
}

// The disk fills while logging: the log closes at its last whole buffer, with the tag when it fits.
TEST_F(VgmLogTest, FailedWriteClosesTheLogConsistently) {
    // The larger limit leaves room for the end command and the tag after the last whole buffer;
    // the smaller one does not.
    for (rlim_t limit : {10000, 8300}) {
        SoundMachine m;
        Start();
        {
            // The limit holds for this block only and is lifted before the file is read back.
            FileSizeLimit fileLimit(limit);
            // The log clears VgmLogFile when a write fails, which ends the loop; the frame count
            // only bounds a run in which that never happens.
            for (int frame = 0; frame < 20000 && VgmLogFile; ++frame) {
                M::At(frame % 262, 486);
                PsgWrite(static_cast<uint8_t>(0x90 | (frame & 15)));
                VgmLogEndFrame();
            }
        }
        EXPECT_EQ(VgmLogFile, nullptr) << limit;
        EXPECT_EQ(VgmLogHooks.PsgWrite, nullptr);
        const ParsedVgm v = ParseVgm(path_);
        EXPECT_LE(v.bytes.size(), limit);
        EXPECT_EQ(v.ended, limit == 10000) << limit;
        EXPECT_EQ(v.Field(0x14) != 0, limit == 10000) << "the tag, when there was room for it";
        // The header is completed even without room for a tag, because rewriting bytes already in
        // the file does not make it grow.
        EXPECT_EQ(v.Field(0x0C), 3579545u);
        uint32_t total = 0;
        for (const VgmCommand& c : v.commands)
            total += c.wait;
        EXPECT_EQ(v.Field(0x18), total) << "the samples are those of the waits that reached the file";
        EXPECT_GT(v.commands.size(), 2000u);
    }
}

} // namespace
