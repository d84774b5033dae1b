// Every reader of a file that the user names or the program keeps, with a FIFO (or a device, or a
// folder) at its path: the read ends at once with the reader's message for a file it cannot open, and
// the program goes on. Each read runs on a thread; one that blocks fails its test and is freed by
// opening the FIFO's other end, so a fault never hangs the test run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/zip_reader.h"
#include "common/disc_shared.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/regular_file.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "common/sms_settings.h"
#include "genesis/gen_machine.h"
#include "host/config_file.h"
#include "host/settings.h"
#include "media/battery_ram_files.h"
#include "media/gen_state_file.h"
#include "media/patch_codes.h"
#include "media/rom_load.h"
#include "media/sms_state_file.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"
#include "sms/sms_machine.h"
#include "tests/case_names.h"
#include "tests/fuzz/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The reader's thread appends to this and the test reads it only after joining that thread, so it
// needs no lock.
std::vector<std::string> told; // message box captions and texts, on-screen messages

// The two callbacks run in different places: read on the worker thread, where it may block, and
// check on the test's thread once the worker has been joined. Where a reader leaves global
// settings behind, check also puts them back.
struct Reader {
    const char* name;
    const char* file; // the name of the FIFO in the test's folder
    std::function<void(const std::string& path)> read;
    std::function<void()> check; // what the reader says or leaves, once it has returned
};

void PrintTo(const Reader& reader, std::ostream* os) {
    *os << reader.name;
}

// Matches any part of a caption or text, so a check can look for just a file name or a phrase.
bool Told(const std::string& text) {
    for (const std::string& t : told)
        if (t.find(text) != std::string::npos) return true;
    return false;
}

// Cuts a path that does not fit and still ends it with a zero byte.
void CopyPath(char* setting, size_t size, const std::string& path) {
    std::snprintf(setting, size, "%s", path.c_str());
}

// A Master System family machine of the model powered up with our cartridge, as after a load.
void StartSms(SmsModel model) {
    SMSBIOSDisable = 0;
    const std::vector<uint8_t> cartridge = FuzzSmsCartridge();
    SmsCurrentModel = model;
    CurrentMachine = MachineKind::MasterSystem;
    // A failed ASSERT in a helper returns from the helper only, so the calling reader carries on
    // without a cartridge having been copied in.
    ASSERT_TRUE(SmsInit(0, 2, false));
    std::memcpy(RomImage, cartridge.data(), cartridge.size());
    RomSize = static_cast<uint32_t>(cartridge.size());
    FuzzSmsStart(0);
    FuzzSmsRunFrames(1);
}

// The list is built once, on the first call. A name serves both as the test's name and as part of
// its folder's name, so names must be unique and fit for a path.
const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"genesis_boot_rom", "boot.bin",
         [](const std::string& path) {
             // The setting is global and would outlast the folder, so check empties it again; the
             // two Master System family BIOS entries do the same.
             CopyPath(GenesisBIOS, sizeof GenesisBIOS, path);
             FuzzGenesisStart(FuzzGenesisCartridge());
             FuzzGenesisRunFrames(1);
         },
         [] { GenesisBIOS[0] = '\0'; }},
        {"master_system_bios", "sms.bios",
         [](const std::string& path) {
             CopyPath(SMSUSABIOS, sizeof SMSUSABIOS, path);
             StartSms(SmsModel::MasterSystem);
         },
         [] { SMSUSABIOS[0] = '\0'; }},
        {"game_gear_bios", "gg.bios",
         [](const std::string& path) {
             CopyPath(GGBIOS, sizeof GGBIOS, path);
             StartSms(SmsModel::GameGear);
         },
         [] { GGBIOS[0] = '\0'; }},
        {"sega_cd_bios", "us_scd.bin",
         [](const std::string& path) {
             // Here the missing BIOS has to be reported in a message. Afterwards check frees the
             // machine's memories and sets CurrentMachine back to None, so the next test does not
             // inherit a Sega CD.
             CopyPath(SCDUSABIOS, sizeof SCDUSABIOS, path);
             CurrentMachine = MachineKind::SegaCd;
             ScdPowerUp(0, 2, 1);
         },
         [] {
             EXPECT_TRUE(Told("BIOS Not Found"));
             ScdFreeMemories();
             CurrentMachine = MachineKind::None;
         }},
        {"disc_image", "disc.iso",
         [](const std::string& path) {
             // The image is read by two routes, first when its kind is worked out and then when
             // the drive opens it, and neither may wait on the FIFO.
             EXPECT_EQ(RomClassifySegaCdImage(path.c_str()), RomSegaCdImageKind::Refused);
             CopyPath(LastSegaCDImage, sizeof LastSegaCDImage, path);
             DiscSource = DiscSourceKind::Image;
             DiscOpen();
         },
         [] {
             EXPECT_EQ(DiscStatus, kDiscStatusNoDisc);
             DiscCloseImage();
         }},
        {"cue_sheet", "disc.cue",
         [](const std::string& path) {
             CueSheetRecord sheet;
             EXPECT_FALSE(CueReadSheet(path.c_str(), sheet));
         },
         [] { EXPECT_TRUE(Told("sheet cannot be read")); }},
        {"cue_track_file", "track.bin",
         [](const std::string& path) {
             // The sheet itself is a regular file in the same folder; only the track file it names
             // is the FIFO. This gets the reader past the sheet and on to opening the track.
             const std::string cue = fs::path(path).parent_path() / "tracks.cue";
             const std::string text = "FILE \"track.bin\" BINARY\n TRACK 01 MODE1/2352\n INDEX 01 00:00:00\n";
             // FuzzWriteFile takes a path relative to FuzzFolder(), so the absolute path is
             // reduced to the test folder's own name plus the file name, here
             // fifo_cue_track_file/tracks.cue.
             FuzzWriteFile(fs::path(cue).parent_path().filename() / "tracks.cue",
                           std::vector<uint8_t>(text.begin(), text.end()));
             CueSheetRecord sheet;
             EXPECT_FALSE(CueReadSheet(cue.c_str(), sheet));
         },
         [] { EXPECT_TRUE(Told("track file")); }},
        {"genesis_rom", "game.bin",
         [](const std::string& path) {
             CopyPath(LoadFilePath, sizeof LoadFilePath, path);
             RomFileRecord file;
             EXPECT_FALSE(RomReadGenesis(file));
         },
         [] { EXPECT_TRUE(Told("ROM not found")) << "the loader's box"; }},
        {"master_system_rom", "game.sms",
         [](const std::string& path) {
             CopyPath(LoadFilePath, sizeof LoadFilePath, path);
             RomFileRecord file;
             EXPECT_FALSE(RomReadSms(file));
         },
         [] { EXPECT_TRUE(Told("game.sms")) << "the loader's box names the file"; }},
        {"zip_archive", "game.zip",
         [](const std::string& path) {
             // The archive is tried on its own first, where a null result is the refusal, and then
             // through the ROM loader, which has to turn the same refusal into its message.
             EXPECT_EQ(ZipFileOpen(path.c_str(), "rb"), nullptr);
             CopyPath(LoadFilePath, sizeof LoadFilePath, path);
             RomFileRecord file;
             EXPECT_FALSE(RomReadGenesis(file));
         },
         [] { EXPECT_TRUE(Told("ROM not found")); }},
        {"battery_ram", "game.srm",
         [](const std::string& path) {
             BatteryRamFile.Owner = MachineKind::Genesis;
             CopyPath(BatteryRamFile.Path, sizeof BatteryRamFile.Path, path);
             SramLoad();
             // Setting a range after the failed load gives SramSave something to write. The
             // absence of a "Saved" message in check then speaks for a refused save.
             BatteryRamRange = {0, 0xFF};
             SramSave();
         },
         [] {
             EXPECT_TRUE(Told("ERROR Loading SRAM"));
             EXPECT_FALSE(Told("Saved")) << "nothing is saved over what could not be read";
             SramInit();
         }},
        {"genesis_state_slot", "game.gs0",
         [](const std::string& path) {
             FuzzGenesisStart(FuzzGenesisCartridge());
             // The return value is the only sign looked at for the state slots, so it is tested
             // inside read and check stays empty.
             EXPECT_FALSE(StateLoadGenesisFile(path.c_str()));
         },
         [] {}},
        {"master_system_state_slot", "game.ss0",
         [](const std::string& path) { EXPECT_FALSE(StateLoadSmsFile(path.c_str())); }, [] {}},
        {"patch_codes", "game.pat",
         [](const std::string& path) {
             FuzzGenesisStart(FuzzGenesisCartridge());
             PatchInit();
             PatchLoadFile(path.c_str());
         },
         [] {
             // Both halves matter: no report of loaded codes may appear, and the box for the
             // failure has to name the file.
             EXPECT_FALSE(Told("GameGenie Codes Loaded"));
             EXPECT_TRUE(Told("game.pat")) << "the unreadable file's box names it";
         }},
        {"settings", "Talo.ini",
         [](const std::string& path) {
             // Defaults go in before the load, and check expects CountryOrder to be 0 once the
             // unreadable file has been passed over.
             ConfigSetDefaults();
             CopyPath(ConfigPath, sizeof ConfigPath, path);
             ConfigLoad();
         },
         [] { EXPECT_EQ(CountryOrder, 0); }},
    };
    return readers;
}

// Gives each reader an empty folder of its own and records whatever the program would show the
// user.
class FifoReaders : public testing::TestWithParam<Reader> {
  protected:
    void SetUp() override {
        FuzzQuietHost();
        told.clear();
        // These handlers are installed after FuzzQuietHost, so they are the ones in force while
        // the reader runs.
        HostDialogs.MessageBox = [](const char* caption, const char* text) {
            told.emplace_back(caption);
            told.emplace_back(text);
        };
        HostMessages.Show = [](const char* text) { told.emplace_back(text); };
        folder_ = FuzzFolder() + "/fifo_" + GetParam().name;
        // A run that was cut short may have left its FIFO here, and mkfifo fails on a path that
        // already exists.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string folder_;
};

TEST_P(FifoReaders, AFifoAtThePathEndsTheReadAtOnce) {
    const Reader& reader = GetParam();
    const std::string fifo = folder_ + "/" + reader.file;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // The lambda holds references to locals of this test, and destroying a thread that is still
    // joinable ends the process. No ASSERT may therefore stand between this line and the join.
    std::thread thread([&] {
        reader.read(fifo);
        done.set_value();
    });
    // The verdict is taken after one second, before the loop starts freeing the reader, so a
    // reader that needed help still counts as blocked.
    const bool returned = finished.wait_for(1s) == std::future_status::ready;
    // A reader stuck in the open is let go by a writer that comes and leaves at once.
    while (finished.wait_for(10ms) != std::future_status::ready) {
        // With O_NONBLOCK this open fails at once when nobody has the FIFO open for reading, so
        // the test's own thread cannot get stuck. When a reader is waiting, the open succeeds and
        // releases it, and the close then gives it end of file. The loop repeats this because one
        // reader may open the path more than once.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }
    thread.join();
    // Checked only after the join, and ahead of check, whose expectations apply to a reader that
    // returned by itself.
    ASSERT_TRUE(returned) << reader.name << " waits on a FIFO";
    reader.check();
}

INSTANTIATE_TEST_SUITE_P(Readers, FifoReaders, testing::ValuesIn(Readers()), TaloCaseNames::CaseName());

// The shared open takes a regular file only; the rest is refused as a file that cannot be opened.
TEST(RegularFileOpen, TakesOnlyARegularFile) {
    const std::string folder = FuzzFolder() + "/regular_open";
    fs::create_directories(folder);
    const std::string file = FuzzWriteFile("regular_open/file.bin", std::vector<uint8_t>{1, 2, 3});
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The error is the errno expected with a refusal; it is not looked at when the file is taken.
    struct Case {
        std::string path;
        bool taken;
        int error;
    };
    // A device that a plain fopen would accept, such as /dev/null, is refused with the same ENXIO
    // as a FIFO, while a folder gets EISDIR and a missing file keeps its usual ENOENT.
    const Case cases[] = {
        {file, true, 0},
        {folder, false, EISDIR},
        {fifo, false, ENXIO},
        {"/dev/null", false, ENXIO},
        {folder + "/missing", false, ENOENT},
    };
    for (const Case& c : cases) {
        // Clearing errno keeps the value of the previous case from passing for this one.
        errno = 0;
        std::FILE* f = RegularFileOpen(c.path.c_str());
        EXPECT_EQ(f != nullptr, c.taken) << c.path;
        if (f) {
            // The buffer is one byte larger than the file, so a result of 3 shows that the read
            // went through to the end of the file.
            uint8_t bytes[4] = {};
            EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 3u) << "reads as a blocking file";
            std::fclose(f);
        } else {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    // The FIFO has to go too, or mkfifo would fail the next time the test uses this folder.
    fs::remove_all(folder);
}

} // namespace
