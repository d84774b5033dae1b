// Loading a file that is refused while a game runs, through the real commands: whatever runs (a Genesis, a
// Master System, a Game Gear or a Sega CD) goes on as it was, with the same memories, RAM, title, disc and
// settings, and nothing of it is stopped or saved; only the refusal's message shows. A file that is
// accepted then stops the old game and starts the new one.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app_game_support.h"
#include "common/crc32.h"
#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "genesis/genesis_memory.h"
#include "host/app_display.h"
#include "host/app_machine.h"
#include "host/app_main.h"
#include "host/app_neighbours.h"
#include "host/app_window.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs small hand-made games, offers the load commands files that must be refused, and compares a
// Snapshot of the shared state from before and after each try. The builders at the top make the
// images, archives and the disc; RefusedFiles turns them into a table of bad files with the
// expected text. RecordMessage gathers the on-screen texts in Messages, while message boxes arrive
// in Boxes. Both lists grow until they are cleared, so a test empties them before the load it
// wants to judge.
std::vector<std::string> Messages;
// The message hook that was in force before the test. RecordMessage passes each text on to it, and
// TearDown puts it back; it can be null, hence the check before the call.
void (*ShowOnScreen)(const char*) = nullptr;
void RecordMessage(const char* text) {
    Messages.push_back(text);
    if (ShowOnScreen) ShowOnScreen(text);
}

// A ZIP archive of stored members, enough for the loaders' checks.
void Put(Bytes& out, uint32_t value, int bytes) {
    // Low byte first, as ZIP stores its numbers: 0x04034B50 in 4 bytes becomes 50 4B 03 04.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Lays out a one-member archive in the order local header, name, data, directory entry, end
// record. The member is stored, not compressed, so each data byte stands in the archive as it is
// and a test can damage one at a known offset.
Bytes StoredZip(const std::string& name, const Bytes& data) {
    Bytes zip;
    const auto n = static_cast<uint32_t>(name.size()), size = static_cast<uint32_t>(data.size());
    const uint32_t crc = Crc32(data.data(), size);
    // The fixed part of the local header comes to 30 bytes, so the name starts at offset 30 and
    // the data at 30 plus the name's length. RefusedFiles counts on these offsets.
    Put(zip, 0x04034B50, 4);
    Put(zip, 10, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4);
    Put(zip, crc, 4), Put(zip, size, 4), Put(zip, size, 4), Put(zip, n, 2), Put(zip, 0, 2);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    // Taken before the directory is written, because the end record must give the offset at which
    // the directory starts.
    const auto directory = static_cast<uint32_t>(zip.size());
    // The directory entry repeats the CRC, sizes and name length of the local header. Its last
    // number is the local header's offset, 0 because the member opens the archive.
    Put(zip, 0x02014B50, 4);
    Put(zip, 10, 2), Put(zip, 10, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4);
    Put(zip, crc, 4), Put(zip, size, 4), Put(zip, size, 4), Put(zip, n, 2), Put(zip, 0, 2), Put(zip, 0, 2);
    Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4), Put(zip, 0, 4);
    zip.insert(zip.end(), name.begin(), name.end());
    const auto directorySize = static_cast<uint32_t>(zip.size()) - directory;
    // The end record: one entry on this disk and one in total, then the directory's size and
    // offset, and an empty archive comment.
    Put(zip, 0x06054B50, 4);
    Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 1, 2), Put(zip, 1, 2);
    Put(zip, directorySize, 4), Put(zip, directory, 4), Put(zip, 0, 2);
    return zip;
}

// A Genesis program that counts in its work RAM: addq.w #1,($FF0000).l; bra.s back.
Bytes GenesisCounter() {
    Bytes image(0x10000, 0);
    // Two big-endian longs that the 68000 reads at reset: the stack pointer 0x00FFFE00 and the
    // start address 0x00000200, where the code is copied below.
    const uint8_t vectors[] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::memcpy(image.data(), vectors, sizeof vectors);
    // The name field is 48 characters padded with spaces. The tests look for this name in the
    // window title.
    std::memset(image.data() + 0x150, ' ', 48);
    std::memcpy(image.data() + 0x150, "RUNNING GAME", 12);
    std::memcpy(image.data() + 0x1F0, "JUE", 3);
    // The branch stands at 0x206 and counts from 0x208; 0xF8 is -8, which leads back to the addq
    // at 0x200.
    const uint8_t code[] = {0x52, 0x79, 0x00, 0xFF, 0x00, 0x00, 0x60, 0xF8};
    std::memcpy(image.data() + 0x200, code, sizeof code);
    return image;
}

// A Master System program that counts at 0xC000: di; ld sp,0xDFF0; ld hl,0xC000; inc (hl); jr back.
Bytes SmsCounter() {
    Bytes image(0x8000, 0);
    // The jump's distance 0xFA is -6, counted from offset 10, so the loop returns to offset 4,
    // loads HL again and increments the same byte.
    const uint8_t code[] = {0xF3, 0x31, 0xF0, 0xDF, 0x21, 0x00, 0xC0, 0x34, 0x18, 0xFA};
    std::memcpy(image.data(), code, sizeof code);
    return image;
}

// A raw data track of 20 sectors with its boot sector, and its sheet.
std::filesystem::path WriteDisc(const std::filesystem::path& folder) {
    // Raw sectors have 2352 bytes each, as the sheet's MODE1/2352 says, so the track is 47040
    // bytes long.
    Bytes data(20 * 2352, 0);
    // In a raw mode 1 sector 12 sync bytes and a 4-byte header come before the user data. They
    // stay zero here; the boot sector's own offsets count from byte 16.
    uint8_t* boot = &data[16];
    std::memcpy(boot, "SEGADISCSYSTEM  ", 16);
    std::memcpy(boot + 0x100, "SEGA", 4);
    boot[0x105] = 'G';
    boot[0x20B] = 0x7A;
    std::memset(boot + 0x150, ' ', 48);
    std::memcpy(boot + 0x150, "RUNNING DISC", 12);
    WriteFile(folder / "data.bin", data);
    const std::filesystem::path cue = folder / "disc.cue";
    // The stream is a temporary that closes at the end of this statement, so the sheet is fully
    // written before its path is returned.
    std::ofstream(cue) << "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    return cue;
}

enum class Presence { Written, Folder, Missing }; // the chosen name is a file, a folder or nothing
// One row of the table. The bytes default to none, which is all that a row for an empty file
// needs; for a folder or a missing file they are not used.
struct RefusedFile {
    const char* name;
    int command;
    const char* file;
    const char* text; // the message box's text, or null when not checked (a refused CUE sheet's is on screen)
    Presence presence;
    Bytes bytes = {};
};

std::vector<RefusedFile> RefusedFiles() {
    constexpr Presence kFile = Presence::Written, kFolder = Presence::Folder, kMissing = Presence::Missing;
    Bytes genesisCrc = StoredZip("game.bin", GenesisCounter());
    // The local header takes 30 bytes and the name game.bin 8, so this hits byte 0x300 of the
    // image, offset 806 of the archive. The XOR with 0xFF changes the byte whatever it was, while
    // the CRC in the headers stays that of the intact data.
    genesisCrc[30 + 8 + 0x300] ^= 0xFF; // a stored byte: the CRC no longer matches
    Bytes gameGearCrc = StoredZip("game.gg", SmsCounter());
    // The same damage with a name of 7 characters: 30 + 7 + 0x100 is offset 293.
    gameGearCrc[30 + 7 + 0x100] ^= 0xFF;
    const Bytes textZip = StoredZip("readme.txt", Bytes(40, 'x'));
    // Several rows are bad in one respect only: notes.txt holds a working program under the wrong
    // extension, and fake.zip a working image that is no archive. The large files are one byte
    // over a round size: 0x600001 is 6 MB and one byte, 0x400201 is 4 MB, a 512-byte header and
    // one byte. cut.smd has 1536 bytes, a 512-byte header and 1024 more, less than one 16 KB
    // interleaved block.
    return {
        {"genesis_empty", kCmdLoadGenesis, "empty.bin", "The file empty.bin is empty.", kFile},
        {"genesis_too_large", kCmdLoadGenesis, "huge.bin", "This is probably not a Genesis ROM!", kFile,
         Bytes(0x600001, 0)},
        {"genesis_missing", kCmdLoadGenesis, "gone.bin", "The file gone.bin cannot be opened.", kMissing},
        {"genesis_unreadable", kCmdLoadGenesis, "folder.bin", nullptr, kFolder},
        {"genesis_truncated_interleaved", kCmdLoadGenesis, "cut.smd",
         "The file cut.smd holds no whole block of an interleaved image.", kFile, Bytes(1536, 1)},
        {"genesis_damaged_member", kCmdLoadGenesis, "crc.zip",
         "The member game.bin of the archive is damaged.", kFile, genesisCrc},
        {"genesis_no_archive", kCmdLoadGenesis, "fake.zip",
         "The archive fake.zip is damaged or is not a ZIP archive.", kFile, GenesisCounter()},
        {"genesis_no_member", kCmdLoadGenesis, "text.zip", "ZIP file does not contain a BIN or SMD file.",
         kFile, textZip},
        {"sms_empty", kCmdLoadMasterSystem, "empty.sms", "The file empty.sms is empty.", kFile},
        {"sms_unknown_kind", kCmdLoadMasterSystem, "notes.txt",
         "notes.txt is not named as an SMS, SG, SC or GG image.", kFile, SmsCounter()},
        {"sms_header_only", kCmdLoadMasterSystem, "header.sms",
         "The file header.sms holds no image after its header.", kFile, Bytes(512, 0)},
        {"sms_too_large", kCmdLoadMasterSystem, "huge.sms", "This is probably not an SMS or GG ROM!", kFile,
         Bytes(0x400201, 0)},
        {"sms_no_member", kCmdLoadMasterSystem, "text.zip", "ZIP file does not contain an SMS or GG file.",
         kFile, textZip},
        {"gg_damaged_member", kCmdLoadGameGear, "crc.zip", "The member game.gg of the archive is damaged.",
         kFile, gameGearCrc},
        {"segacd_no_marker", kCmdLoadSegaCd, "notes.iso", "The file notes.iso is not a SegaCD disc image.",
         kFile, Bytes(4096, 'x')},
        {"segacd_no_whole_sector", kCmdLoadSegaCd, "short.iso",
         "The file short.iso holds no whole sector of a disc.", kFile, Bytes{'S', 'E', 'G', 'A'}},
        {"segacd_missing", kCmdLoadSegaCd, "gone.iso", "The file gone.iso cannot be opened.", kMissing},
        {"segacd_bad_sheet", kCmdLoadSegaCd, "bad.cue", nullptr, kFile, Bytes{'T', 'R', 'A', 'C', 'K', '\n'}},
    };
}

enum class Game { Genesis, MasterSystem, GameGear, SegaCd };

// What a refusal must leave as it was.
struct Snapshot {
    MachineKind machine;
    // The address is kept beside a copy of the contents: a new window with equal bytes shows up in
    // the address, an overwritten one in the copy.
    const uint8_t* rom;
    Bytes window, ram;
    std::string title, genesisPath, smsPath, ggPath, discPath;
    DiscSourceKind source;
    uint32_t tracks;
    // Compared as an address only; the entries behind it are not copied.
    const uint32_t* toc;
    std::string name;
};

// Wraps the on-screen message hook around GameTest and supplies the steps shared by the tests:
// start a game, offer the refused files, compare snapshots.
class RefusedLoadTest : public GameTest {
  protected:
    RefusedLoadTest() : GameTest("talo_refused_") {}
    void SetUp() override {
        // The base goes first, so the hook saved here is the one in force once its set-up is done.
        // TearDown undoes the two in reverse order.
        GameTest::SetUp();
        Messages.clear();
        ShowOnScreen = HostMessages.Show;
        HostMessages.Show = RecordMessage;
    }
    void TearDown() override {
        HostMessages.Show = ShowOnScreen;
        GameTest::TearDown();
    }
    // ChosenFile is the answer the file chooser will give, so it must be set before the command
    // opens the chooser. An empty one counts as a cancelled choice.
    void Load(int command, const std::filesystem::path& file) {
        ChosenFile = file.string();
        Command(command);
    }
    // Writes the game's file and loads it with the real command. The Master System and Game Gear
    // cases share one program and differ only in extension and command.
    void Start(Game game) {
        switch (game) {
        case Game::Genesis:
            WriteFile(folder / "run.bin", GenesisCounter());
            Load(kCmdLoadGenesis, folder / "run.bin");
            break;
        case Game::MasterSystem:
            WriteFile(folder / "run.sms", SmsCounter());
            Load(kCmdLoadMasterSystem, folder / "run.sms");
            break;
        case Game::GameGear:
            WriteFile(folder / "run.gg", SmsCounter());
            Load(kCmdLoadGameGear, folder / "run.gg");
            break;
        case Game::SegaCd: Load(kCmdLoadSegaCd, WriteDisc(folder)); break;
        }
        // Lets the program run a little, so that the snapshots are taken of a game in progress.
        Frames(3);
    }
    // The Master System and Game Gear keep their memory in SmsMemoryImage, the other machines in
    // WorkRam.
    static const uint8_t* Ram() {
        return CurrentMachine == MachineKind::MasterSystem ? SmsMemoryImage : WorkRam;
    }
    static Snapshot Take() {
        Snapshot s;
        s.machine = CurrentMachine;
        s.rom = RomImage;
        // Reads 0x10000 bytes whatever the game's own size, so the memory behind RomImage must be
        // at least that long. With a null pointer the copy stays empty, and two empty copies
        // compare equal.
        if (RomImage) s.window.assign(RomImage, RomImage + 0x10000);
        if (Ram()) s.ram.assign(Ram(), Ram() + 0x10000);
        s.title = FakePlatform.Title;
        s.genesisPath = LastGenesisROM;
        s.smsPath = LastSMSROM;
        s.ggPath = LastGGROM;
        s.discPath = LastSegaCDImage;
        s.source = DiscSource;
        s.tracks = CueTrackCount;
        s.toc = DiscToc;
        // Copies exactly 48 characters without looking for a terminator, so changes in the padding
        // count too.
        s.name.assign(GameName, 48);
        return s;
    }
    static void ExpectUnchanged(const Snapshot& before) {
        // Takes a second snapshot and uses EXPECT throughout, so one run reports each field that
        // differs.
        const Snapshot now = Take();
        EXPECT_EQ(now.machine, before.machine);
        EXPECT_EQ(now.rom, before.rom) << "the same cartridge window";
        EXPECT_EQ(now.window, before.window);
        EXPECT_EQ(now.ram, before.ram) << "the RAM as it was";
        EXPECT_EQ(now.title, before.title);
        EXPECT_EQ(now.name, before.name);
        EXPECT_EQ(now.genesisPath, before.genesisPath);
        EXPECT_EQ(now.smsPath, before.smsPath);
        EXPECT_EQ(now.ggPath, before.ggPath);
        EXPECT_EQ(now.discPath, before.discPath);
        EXPECT_EQ(now.source, before.source);
        EXPECT_EQ(now.tracks, before.tracks);
        EXPECT_EQ(now.toc, before.toc);
    }
    // Chooses each refused file in turn with its command, the running game checked after each.
    void TryEveryRefusedFile() {
        // A folder of its own keeps the refused files apart from the running game's file, since
        // each path is deleted after its row.
        const std::filesystem::path refused = folder / "refused";
        std::filesystem::create_directories(refused);
        for (const RefusedFile& r : RefusedFiles()) {
            SCOPED_TRACE(r.name);
            const std::filesystem::path path = refused / r.file;
            // A missing file takes neither branch, so nothing exists at its path when the command
            // runs.
            if (r.presence == Presence::Folder)
                std::filesystem::create_directories(path);
            else if (r.presence == Presence::Written)
                WriteFile(path, r.bytes);
            // No frame runs between this snapshot and the comparison, so even the RAM that the
            // game counts in must be equal.
            const Snapshot before = Take();
            // Starting the game or the row before may have left texts, and the counts below are
            // meant for this load alone.
            Boxes.clear();
            Messages.clear();
            Load(r.command, path);
            ExpectUnchanged(before);
            // Three outcomes: a known text must appear in exactly one box, a refused CUE sheet
            // speaks on the screen and opens no box, and for the folder only the number of boxes
            // is checked.
            if (r.text) {
                // A failed ASSERT leaves this method only: the remaining rows are not tried, but
                // the calling test goes on.
                ASSERT_EQ(Boxes.size(), 1u);
                EXPECT_NE(Boxes[0].find(r.text), std::string::npos) << Boxes[0];
                // The text after << is evaluated only when the check fails, so front() is not
                // called on an empty list.
                EXPECT_TRUE(Messages.empty()) << "no shutdown, no save: " << Messages.front();
            } else if (r.command == kCmdLoadSegaCd) {
                EXPECT_TRUE(Boxes.empty());
                ASSERT_EQ(Messages.size(), 1u);
                // rfind with position 0 finds the text only at the very start, so this is a test
                // for a prefix.
                EXPECT_EQ(Messages[0].rfind("CUE sheet refused", 0), 0u) << Messages[0];
            } else {
                EXPECT_EQ(Boxes.size(), 1u);
                EXPECT_TRUE(Messages.empty());
            }
            // Works for a file, a folder or nothing at all. Names such as crc.zip and text.zip
            // occur in two rows, so each row must start without the other's file.
            std::filesystem::remove_all(path);
        }
    }
};

TEST_F(RefusedLoadTest, ARunningGenesisGoesOnAfterEveryRefusedFile) {
    Start(Game::Genesis);
    ASSERT_EQ(CurrentMachine, MachineKind::Genesis);
    ASSERT_NE(FakePlatform.Title.find("- Genesis - RUNNING GAME"), std::string::npos) << FakePlatform.Title;
    TryEveryRefusedFile();
    // The whole RAM is copied and compared, so no counter address is needed here; two more frames
    // must change some byte of it.
    const Bytes ram(WorkRam, WorkRam + 0x10000);
    Frames(2);
    EXPECT_NE(Bytes(WorkRam, WorkRam + 0x10000), ram) << "the program counts on";
}

TEST_F(RefusedLoadTest, ARunningMasterSystemOrGameGearGoesOnAfterEveryRefusedFile) {
    for (const auto& [game, model] : {std::pair{Game::MasterSystem, SmsModel::MasterSystem},
                                      std::pair{Game::GameGear, SmsModel::GameGear}}) {
        SCOPED_TRACE(static_cast<int>(model));
        // On the second pass the Master System is still running, so this start replaces one game
        // with another.
        Start(game);
        ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
        ASSERT_EQ(SmsCurrentModel, model);
        TryEveryRefusedFile();
        EXPECT_EQ(SmsCurrentModel, model);
        // SmsMemoryImage is indexed by the CPU's address, so this is the byte that SmsCounter
        // increments.
        const uint8_t count = SmsMemoryImage[0xC000];
        Frames(2);
        EXPECT_NE(SmsMemoryImage[0xC000], count) << "the program counts on";
    }
}

TEST_F(RefusedLoadTest, ARunningSegaCdKeepsItsDiscAfterEveryRefusedFileAndACancel) {
    Start(Game::SegaCd); // no BIOS: its box, then the main CPU loops
    ASSERT_EQ(CurrentMachine, MachineKind::SegaCd);
    ASSERT_EQ(DiscSource, DiscSourceKind::Cue);
    ASSERT_NE(FakePlatform.Title.find("- SegaCD - RUNNING DISC"), std::string::npos) << FakePlatform.Title;
    TryEveryRefusedFile();
    const Snapshot before = Take();
    ChosenFile.clear();
    Command(kCmdLoadSegaCd);
    ExpectUnchanged(before);
    Frames(2);
    EXPECT_EQ(CurrentMachine, MachineKind::SegaCd);
}

// An accepted file stops the old game (its shutdown, its save memory kept), then the new one starts with
// the machine's hard reset and its startup message, and its path becomes the chooser's setting.
TEST_F(RefusedLoadTest, AnAcceptedFileStopsTheOldGameThenStartsTheNew) {
    Start(Game::Genesis);
    // Drops the texts of the first start, because the list below must match in number and order as
    // well as in wording.
    Messages.clear();
    WriteFile(folder / "next.sms", SmsCounter());
    Load(kCmdLoadMasterSystem, folder / "next.sms");
    ASSERT_EQ(CurrentMachine, MachineKind::MasterSystem);
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Genesis Shutdown", "Hard Reset", "Master System Startup"}));
    EXPECT_EQ(std::string(LastSMSROM), (folder / "next.sms").string());
    // The Genesis chooser keeps its own last path; a load for another machine does not touch it.
    EXPECT_EQ(std::string(LastGenesisROM), (folder / "run.bin").string());
    // SmsCounter carries no name, so the title shows the file's name without its extension.
    EXPECT_NE(FakePlatform.Title.find("- Master System - next"), std::string::npos) << FakePlatform.Title;

    Messages.clear();
    WriteFile(folder / "next.gg", SmsCounter());
    // Both games run under MachineKind::MasterSystem, yet loading still shuts the old one down and
    // resets. That differs from selecting the running kind without power, which keeps the game.
    Load(kCmdLoadGameGear, folder / "next.gg");
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Master System Shutdown", "Hard Reset", "GameGear Startup"}));
    EXPECT_EQ(std::string(LastGGROM), (folder / "next.gg").string());
}

} // namespace
