// Freely licensed SG-1000 and Master System programs from the shared test data boot and draw their title
// screens, the same way on two runs. Skipped when the folder is absent.
//
// Sgt. Helmet's interrupt routine enables interrupts before it reads the VDP's status. The VDP holds its
// request until that read, so on the machine as it is the routine is entered again after its first
// instruction, without end, and the screen stays blank (the frame tests show this on a program of their
// own). The program runs only where the request is dropped when the Z80 takes it: its cases run so, to
// check the rest of the machine (Graphics II, sprites, ports, timing) on it.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "sms/sms_machine.h"
#include "tests/case_names.h"
#include "tests/sms/sms_support.h"
#include "tests/tools/frame_capture.h"
#include "z80/z80.h"

namespace {

using TaloCaseNames::PrintTo;

// The shared test data beside the repository, or beside the worktrees' folder.
std::string TestDataDir() {
    for (const char* dir : {TALO_TESTDATA_DIR, TALO_TESTDATA_DIR_WORKTREE}) {
        struct stat info {};
        if (stat(dir, &info) == 0) return dir;
    }
    return {};
}

struct TitleCase {
    const char* name;
    const char* file;
    int frames;
    int minColours; // distinct colours the title screen shows at least
    Country country = Country::Usa;
    bool requestDroppedWhenTaken = false;
};

const TitleCase kTitles[] = {
    {"jet_paco", "sg1000/jet-paco.sg", 200, 2},
    {"cheril_perils", "sg1000/cheril-perils.sg", 400, 6},
    {"datastorm", "sms/datastorm.sms", 400, 4},
    {"colossal_cave", "sms/colossalcaveadventure.sms", 400, 2},
    {"sgt_helmet_ntsc", "sg1000/sgt-helmet-ntsc.sg", 520, 10, Country::Usa, true},
    {"sgt_helmet_pal", "sg1000/sgt-helmet-pal.sg", 500, 10, Country::Europe, true},
};

class SmsTitles : public SmsMachine, public testing::WithParamInterface<TitleCase> {
  protected:
    RgbPicture Run(const std::vector<uint8_t>& image, const TitleCase& c) {
        SmsFreeMemories();
        SmsMachine::SetUp();
        Start(image, SmsModel::MasterSystem, c.country);
        if (c.requestDroppedWhenTaken) Z80Context.InterruptLines |= Z80IrqClearOnAccept;
        RunFrames(c.frames);
        return CaptureFrame();
    }
};

TEST_P(SmsTitles, BootsAndDrawsItsTitleTheSameTwice) {
    const TitleCase& c = GetParam();
    const std::string dir = TestDataDir();
    if (dir.empty()) GTEST_SKIP() << "no shared test data";
    std::ifstream in(dir + "/" + c.file, std::ios::binary);
    if (!in) GTEST_SKIP() << c.file << " is absent";
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    const RgbPicture first = Run(image, c);
    EXPECT_GE(first.DistinctColours(32, 24, 288, 216), c.minColours);
    const RgbPicture second = Run(image, c);
    EXPECT_EQ(first.Pixels, second.Pixels);
}

INSTANTIATE_TEST_SUITE_P(Programs, SmsTitles, testing::ValuesIn(kTitles), TaloCaseNames::CaseName());

} // namespace
