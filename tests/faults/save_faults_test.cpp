// Every save of the system under faults: its n-th write comes up short, finds the disk full or meets an
// I/O error, or its flush or rename fails. Whatever fails, each file the save touches holds either its
// old contents or the whole new ones (and at least one the old), no temporary file is left, and the user
// is told. The logs, which write in place, end as consistent files of what was written before.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "host/config_file.h"
#include "host/settings.h"
#include "media/battery_ram_files.h"
#include "media/gen_state_file.h"
#include "media/patch_codes.h"
#include "media/sms_state_file.h"
#include "media/vgm_log.h"
#include "media/wav_log.h"
#include "media/whole_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Filled by the hooks that MakeFolders installs and by the two state savers, which push their own
// message when their save function returns false. A message box contributes its caption alone, so
// "ERROR" has to stand in the caption to be found.
std::vector<std::string> told; // message boxes and on-screen messages

struct Fault {
    const char* name;
    // Counts from 1. Zero means that no write fails, and sync or rename then picks the step that
    // does.
    uint32_t failWrite;
    WholeFileFault kind;
    bool sync, rename;
};
const Fault kFaults[] = {
    {"first_write_short", 1, WholeFileFault::ShortWrite, false, false},
    {"first_write_disk_full", 1, WholeFileFault::DiskFull, false, false},
    {"first_write_io_error", 1, WholeFileFault::IoError, false, false},
    {"second_write_disk_full", 2, WholeFileFault::DiskFull, false, false},
    {"tenth_write_short", 10, WholeFileFault::ShortWrite, false, false},
    {"flush", 0, WholeFileFault::DiskFull, true, false},
    {"rename", 0, WholeFileFault::DiskFull, false, true},
};

// A saver: what it needs set up, and the save itself into a folder; it names the files it writes there.
struct Saver {
    // Becomes part of the test's name and of its folder's, so it keeps to letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> files;
    // Runs once per test, before both saves. The save must leave this state as it was, since the
    // second save's file is compared byte for byte with the first's.
    std::function<void()> prepare;
    std::function<void(const std::string& folder)> save;
    bool inPlace = false; // a log: written where it lies, no old file to keep
    // Cases() pairs the saver only with faults at or below this number. Set too high, it makes the
    // "makes fewer than" assertion fail; set too low, it silently drops cases.
    uint32_t writes = 1;  // writes of one save (at least)
    const char* temporary = ".tmp"; // the temporary file's name: the file's and this
    bool quietWhenNotMade = false;  // a save whose file cannot be created is passed over silently
};

void GenesisMachine() {
    FuzzGenesisStart(FuzzGenesisCartridge());
    FuzzGenesisRunFrames(2);
}

void SmsMachine() {
    const Bytes cartridge = FuzzSmsCartridge();
    SmsCurrentModel = SmsModel::MasterSystem;
    CurrentMachine = MachineKind::MasterSystem;
    // ASSERT_TRUE returns from this function alone, and needs it to be void; after a failure the
    // test that called prepare still goes on to save.
    ASSERT_TRUE(SmsInit(0, 2, false));
    std::memcpy(RomImage, cartridge.data(), cartridge.size());
    RomSize = static_cast<uint32_t>(cartridge.size());
    FuzzSmsStart(0);
    FuzzSmsRunFrames(2);
}

// SramSave takes no path: it finds its destination in this shared record, so each save has to name
// its own folder here first.
void BatteryRamOf(MachineKind owner, const std::string& file) {
    BatteryRamFile.Owner = owner;
    std::snprintf(BatteryRamFile.Path, sizeof BatteryRamFile.Path, "%s", file.c_str());
}

// FaultCase and PlantCase hold pointers into this vector. As a const local static it is built
// once, on the first call, and never grows, so they stay valid for the whole run.
const std::vector<Saver>& Savers() {
    static const std::vector<Saver> savers = {
        {"genesis_battery_ram",
         {"game.srm"},
         [] {
             std::memset(BatteryRam, 0x5A, 0x2000);
             // Both ends are inclusive: 0 to 0x1FFF is 0x2000 bytes, exactly those filled above.
             BatteryRamRange = {0, 0x1FFF};
         },
         [](const std::string& folder) {
             BatteryRamOf(MachineKind::Genesis, folder + "/game.srm");
             SramSave();
         }},
        {"sms_cartridge_ram",
         {"game.ssm"},
         [] {
             std::memset(BatteryRam, 0x3C, 0x8000);
             BatteryRamRange = {0, 0x7FFF};
         },
         [](const std::string& folder) {
             BatteryRamOf(MachineKind::MasterSystem, folder + "/game.ssm");
             SramSave();
         }},
        {"segacd_backup_and_ram_cartridge",
         {"disc.brm", "cart.brm"},
         [] {
             BramFormat(0);
             // With a size set, SramSave writes cart.brm beside disc.brm, hence two files and at
             // least two writes. It is the one saver here where a fault can fall between two
             // files.
             BramCartridgeSize = 1;
             BramFormat(1);
         },
         [](const std::string& folder) {
             BatteryRamOf(MachineKind::SegaCd, folder + "/disc.brm");
             std::snprintf(BramCartridgePath, sizeof BramCartridgePath, "%s", (folder + "/cart.brm").c_str());
             SramSave();
         },
         false,
         2},
        {"genesis_state",
         {"game.gs0"},
         GenesisMachine,
         [](const std::string& folder) {
             if (!StateSaveGenesisFile((folder + "/game.gs0").c_str())) told.push_back("ERROR Saving State!");
         },
         false,
         1,
         ".new"},
        {"sms_state",
         {"game.ss0"},
         SmsMachine,
         [](const std::string& folder) {
             if (!StateSaveSmsFile((folder + "/game.ss0").c_str())) told.push_back("ERROR Saving State!");
         },
         false,
         1,
         ".new"},
        {"patch_file",
         {"game.pat"},
         [] {
             GenesisMachine();
             PatchInit();
             // Gives twelve different addresses, "001000:1234" up to "001022:1234". The 12 writes
             // declared below rest on this count, and they are what brings in the tenth-write
             // fault.
             for (int i = 0; i < 12; ++i)
                 PatchAddCode(("00" + std::to_string(1000 + 2 * i) + ":1234").c_str(), "a code");
         },
         [](const std::string& folder) { PatchSaveFile((folder + "/game.pat").c_str()); },
         false,
         12,
         ".tmp",
         true},
        {"settings",
         {"Talo.ini"},
         [] { ConfigSetDefaults(); },
         [](const std::string& folder) {
             std::snprintf(ConfigPath, sizeof ConfigPath, "%s", (folder + "/Talo.ini").c_str());
             ConfigSave();
         },
         false,
         50},
        {"wav_log",
         {"log.wav"},
         [] { CurrentWaveFormat = 2; },
         [](const std::string& folder) {
             if (!WavLogStart((folder + "/log.wav").c_str())) return;
             std::vector<int16_t> frame(2 * 735, 0x1234);
             // Goes on calling after a failed write, so the log also has to bear frames that
             // arrive once it has given up.
             for (int f = 0; f < 20; ++f)
                 WavLogWriteFrame(frame.data(), 735);
             WavLogStop();
         },
         true,
         20},
        {"vgm_log",
         {"log.vgm"},
         [] { FuzzGenesisStart(FuzzGenesisCartridge()); },
         [](const std::string& folder) {
             if (!VgmLogStart((folder + "/log.vgm").c_str())) return;
             for (int f = 0; f < 20; ++f)
                 VgmLogAdvanceFrame();
             VgmLogStop();
         },
         true,
         2},
    };
    return savers;
}

struct FaultCase {
    const Saver* saver;
    const Fault* fault;
};
// GoogleTest finds this by the argument's namespace, so it must stay beside FaultCase; without it
// a failure prints the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.saver->name << " with " << c.fault->name;
}

// A log has no flush or rename case, as those have failWrite 0. So wav_log, with 20 writes, gets
// the five write faults; genesis_state, with one, gets the three first-write faults, flush and
// rename; settings, with 50, gets all seven.
std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    for (const Saver& s : Savers())
        for (const Fault& f : kFaults)
            if ((!s.inPlace || f.failWrite) && f.failWrite <= s.writes) cases.push_back({&s, &f});
    return cases;
}

Bytes ReadAll(const std::string& path) {
    return FuzzReadFile(path);
}

// A save's folders: reference/ for the save made without a fault, saved/ for the one under test.
class SaveFolders {
  protected:
    void MakeFolders(const std::string& name) {
        FuzzQuietHost();
        told.clear();
        // Set after FuzzQuietHost so that these hooks are the ones in force during the test.
        HostDialogs.MessageBox = [](const char* caption, const char*) { told.emplace_back(caption); };
        HostMessages.Show = [](const char* text) { told.emplace_back(text); };
        root_ = FuzzFolder() + "/" + name;
        // Clears what an interrupted earlier run left, which would otherwise show up as files left
        // behind.
        fs::remove_all(root_);
        fs::create_directories(root_ + "/reference");
        fs::create_directories(root_ + "/saved");
        WholeFileFaults = {};
        SramInit();
    }
    // Also runs after a failed assertion, so a log may still be open. The faults are disarmed
    // first so that closing it meets none, and the logs are closed before their folder goes.
    void RemoveFolders() {
        WholeFileFaults = {};
        WavLogStop();
        VgmLogStop();
        SramInit();
        fs::remove_all(root_);
    }
    std::string root_;
};

class SaveFaults : public testing::TestWithParam<FaultCase>, protected SaveFolders {
  protected:
    void SetUp() override { MakeFolders(std::string(GetParam().saver->name) + "_" + GetParam().fault->name); }
    void TearDown() override { RemoveFolders(); }
};

TEST_P(SaveFaults, OldFileKeptNoTemporaryFileAndTheUserIsTold) {
    const Saver& saver = *GetParam().saver;
    const Fault& fault = *GetParam().fault;
    saver.prepare();
    saver.save(root_ + "/reference"); // the whole new contents, saved without a fault
    for (const std::string& f : saver.files)
        ASSERT_TRUE(fs::exists(root_ + "/reference/" + f)) << f;
    // An error already in the unfaulted save would make the later search for "ERROR" prove
    // nothing.
    ASSERT_TRUE(std::find_if(told.begin(), told.end(), [](const std::string& t) {
                    return t.find("ERROR") != std::string::npos;
                }) == told.end());
    const Bytes old = {'o', 'l', 'd', '\n'};
    // FuzzWriteFile takes a path below FuzzFolder(), so only the last part of root_ is passed.
    // Logs get no old file, because a failed first write must leave none.
    if (!saver.inPlace)
        for (const std::string& f : saver.files)
            FuzzWriteFile(std::string(fs::path(root_).filename()) + "/saved/" + f, old);
    told.clear();

    WholeFileFaults = {fault.failWrite, fault.kind, fault.sync, fault.rename, 0};
    saver.save(root_ + "/saved");
    // A write fault that has struck leaves FailWrite at 0, and this must be read before the reset
    // below. Flush and rename start at 0, so for them the message and the kept old file are the
    // evidence.
    const bool fired = WholeFileFaults.FailWrite == 0;
    WholeFileFaults = {};
    ASSERT_TRUE(fired) << saver.name << " makes fewer than " << fault.failWrite << " writes";

    for (const auto& e : fs::directory_iterator(root_ + "/saved")) {
        const std::string name = e.path().filename();
        EXPECT_TRUE(std::find(saver.files.begin(), saver.files.end(), name) != saver.files.end())
            << "left behind: " << name;
    }
    EXPECT_TRUE(std::find_if(told.begin(), told.end(),
                             [](const std::string& t) { return t.find("ERROR") != std::string::npos; }) !=
                told.end())
        << "no message";

    if (saver.inPlace) {
        // A log whose header could not be written is no file at all; any other holds a header that
        // describes exactly the bytes after it.
        EXPECT_EQ(WavLogFile, nullptr);
        const std::string log = root_ + "/saved/" + saver.files[0];
        if (fault.failWrite == 1) {
            EXPECT_FALSE(fs::exists(log));
            return;
        }
        const Bytes b = ReadAll(log);
        // Keeps the reads below in bounds: le32(40) touches bytes 40 to 43.
        ASSERT_GE(b.size(), 44u);
        const auto le32 = [&](size_t at) {
            // Little-endian: 2C 01 00 00 gives 0x12C, or 300. The casts make the shifts unsigned,
            // as a byte of 0x80 or more shifted by 24 would overflow an int.
            return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
        };
        if (std::memcmp(b.data(), "RIFF", 4) == 0) {
            // The RIFF size leaves out its own first 8 bytes and the data size the 44-byte header:
            // a file of 2984 bytes holds 2976 here and 2940 at offset 40.
            EXPECT_EQ(le32(4), b.size() - 8);
            EXPECT_EQ(le32(40), b.size() - 44);
            // A stereo pair of 16-bit samples takes 4 bytes, so a write cut short may not leave
            // part of a pair counted.
            EXPECT_EQ(le32(40) % 4, 0u);
        } else {
            EXPECT_EQ(std::memcmp(b.data(), "Vgm ", 4), 0);
            // The VGM end offset is relative to its own position, 4: a 300-byte file holds 296.
            EXPECT_EQ(le32(4), b.size() - 4);
        }
        // Strictly shorter, since the failed write must have cost the log some of its data.
        EXPECT_LT(b.size(), ReadAll(root_ + "/reference/" + saver.files[0]).size());
        return;
    }
    int keptOld = 0;
    for (const std::string& f : saver.files) {
        const Bytes now = ReadAll(root_ + "/saved/" + f);
        if (now == old) {
            ++keptOld;
            continue;
        }
        EXPECT_EQ(now, ReadAll(root_ + "/reference/" + f)) << f << " is neither the old nor the new file";
    }
    // With two files, the first may already be replaced when the second write fails, so one old
    // file is enough; a single-file save must keep its own.
    EXPECT_GE(keptOld, 1);
}

// The generated names must be unique and free of spaces or punctuation, or GoogleTest rejects
// them.
INSTANTIATE_TEST_SUITE_P(Savers, SaveFaults, testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.saver->name) + "_" + info.param.fault->name;
});

} // namespace

namespace {

// Something planted at a save's temporary name before the save: a link to a file outside the folder, a
// file (what a save killed midway leaves) or a folder. The link's target is never written, the old file
// is kept unless the whole new one replaces it, and nothing the save made stays behind.
enum class Planted : uint8_t { Link, File, Folder };
struct PlantCase {
    const Saver* saver;
    Planted planted;
};
const char* PlantedName(Planted p) {
    return p == Planted::Link ? "link" : p == Planted::File ? "stale_file" : "folder";
}
void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.saver->name << " with a " << PlantedName(c.planted);
}

// Logs are left out because they use no temporary name. The other seven savers with three plants
// each make 21 cases.
std::vector<PlantCase> PlantCases() {
    std::vector<PlantCase> cases;
    for (const Saver& s : Savers())
        if (!s.inPlace)
            for (Planted p : {Planted::Link, Planted::File, Planted::Folder})
                cases.push_back({&s, p});
    return cases;
}

class SavePlanted : public testing::TestWithParam<PlantCase>, protected SaveFolders {
  protected:
    void SetUp() override {
        // The prefix keeps these folders apart from those of SaveFaults.
        MakeFolders(std::string("planted_") + GetParam().saver->name + "_" + PlantedName(GetParam().planted));
    }
    void TearDown() override { RemoveFolders(); }
};

TEST_P(SavePlanted, NothingAtTheTemporaryNameIsWrittenThrough) {
    const Saver& saver = *GetParam().saver;
    const Planted planted = GetParam().planted;
    saver.prepare();
    saver.save(root_ + "/reference");
    const std::string saved = root_ + "/saved/";
    const Bytes old = {'o', 'l', 'd', '\n'}, victim = {'v', 'i', 'c', 't', 'i', 'm', '\n'};
    const std::string relative = std::string(fs::path(root_).filename());
    const std::string victimPath = FuzzWriteFile(relative + "/victim.txt", victim);
    std::vector<std::string> plantedNames;
    for (const std::string& f : saver.files) {
        FuzzWriteFile(relative + "/saved/" + f, old);
        const std::string at = saved + f + saver.temporary;
        plantedNames.push_back(f + saver.temporary);
        // A relative target is resolved from the link's own folder, saved/, so it reaches
        // victim.txt in root_.
        if (planted == Planted::Link) fs::create_symlink("../victim.txt", at);
        // The parentheses matter: 50 bytes of value 7, where braces would make two bytes, 50 and
        // 7.
        if (planted == Planted::File) FuzzWriteFile(relative + "/saved/" + f + saver.temporary, Bytes(50, 7));
        if (planted == Planted::Folder) fs::create_directory(at);
    }
    told.clear();
    saver.save(root_ + "/saved");

    EXPECT_EQ(ReadAll(victimPath), victim) << "written through the link";
    const bool failed = std::find_if(told.begin(), told.end(), [](const std::string& t) {
                            return t.find("ERROR") != std::string::npos;
                        }) != told.end();
    for (const std::string& f : saver.files) {
        // Looks at the name itself without following it. Renaming the planted link over the file
        // would pass unnoticed by a read, which goes through to the target.
        EXPECT_FALSE(fs::is_symlink(saved + f)) << f << " became the link";
        const Bytes now = ReadAll(saved + f);
        if (planted == Planted::Folder) {
            EXPECT_TRUE(now == old || now == ReadAll(root_ + "/reference/" + f)) << f;
        } else {
            EXPECT_EQ(now, ReadAll(root_ + "/reference/" + f)) << f << " is not the new save";
        }
    }
    if (planted == Planted::Folder) {
        // The patch file is the saver that may stay silent here; its old contents must survive all
        // the same.
        EXPECT_TRUE(failed || saver.quietWhenNotMade) << "a save that cannot be made says so";
        EXPECT_EQ(ReadAll(saved + saver.files[0]), old);
    } else {
        EXPECT_FALSE(failed);
    }
    for (const auto& e : fs::directory_iterator(saved)) {
        const std::string name = e.path().filename();
        // A planted folder may remain, as it is not the save's to remove. A planted link or stale
        // file must be gone, used up or cleared by the save.
        const bool expected =
            std::find(saver.files.begin(), saver.files.end(), name) != saver.files.end() ||
            (planted == Planted::Folder &&
             std::find(plantedNames.begin(), plantedNames.end(), name) != plantedNames.end());
        EXPECT_TRUE(expected) << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Savers, SavePlanted, testing::ValuesIn(PlantCases()), [](const auto& info) {
    return std::string(info.param.saver->name) + "_" + PlantedName(info.param.planted);
});

// A log started on a device that takes no bytes opens nothing and leaves the device where it is.
TEST(LogFaults, ALogOnAFullDeviceLeavesTheDevice) {
    // This Linux device opens normally but fails writes with "no space left", so the log's header
    // cannot be written.
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(WavLogStart("/dev/full"), 0);
    EXPECT_EQ(VgmLogStart("/dev/full"), 0);
    // A log that fails at its header removes its file, as the first-write cases require; that
    // clean-up must not reach a device node.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

} // namespace
