// The freely licensed VDP test cartridge: it boots to its menu, and the tests of its menu whose
// behaviour this VDP models report PASS.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_pads.h"
#include "tests/tools/frame_capture.h"

namespace {

const std::string kCartridge = std::string(TALO_TESTDATA_DIR) + "/genesis/vdp-basic-tests.gen";

struct Press {
    int frame;
    uint8_t mainMask;
};

// Runs the cartridge for the given frames with pad 1 presses (held 4 frames each) and captures the
// last frame.
RgbPicture RunCartridge(int frames, const std::vector<Press>& presses) {
    std::ifstream in(kCartridge, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    GenFreeMemories();
    CurrentMachine = MachineKind::Genesis;
    EXPECT_EQ(GenPowerUp(0, 2, 1), 1);
    std::memcpy(RomImage, image.data(), image.size());
    RomSize = static_cast<uint32_t>(image.size());
    GenHardReset();
    RgbPicture picture;
    for (int f = 0; f < frames; ++f) {
        PadButtons[0] = 0xFF;
        for (const Press& p : presses)
            if (f >= p.frame && f < p.frame + 4) PadButtons[0] &= static_cast<uint8_t>(~p.mainMask);
        IoResetSixButtonState();
        GenRunFrame();
        picture = CaptureFrame();
    }
    GenFreeMemories();
    return picture;
}

bool Present() {
    return std::ifstream(kCartridge).good();
}

constexpr uint8_t kDown = 0x02, kA = 0x40;

TEST(VdpBasicTests, BootsToItsMenu) {
    if (!Present()) GTEST_SKIP() << "../shared/testdata/genesis/vdp-basic-tests.gen is not there";
    const RgbPicture first = RunCartridge(300, {});
    EXPECT_GT(first.DistinctColours(0, 8, 320, 232), 1) << "no text in the picture";
    const RgbPicture second = RunCartridge(300, {});
    EXPECT_EQ(first.Pixels, second.Pixels) << "two runs drew different pictures";
}

// Counts the pixels of the result colours: green PASS and red FAIL.
void CountResults(const RgbPicture& p, int& green, int& red) {
    green = red = 0;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint32_t c = p.At(x, y);
            const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (g > 128 && r < 64 && b < 64) ++green;
            if (r > 128 && g < 64 && b < 64) ++red;
        }
}

// The menu entries (0 = first) whose checks this VDP models.
class VdpBasicTestsItem : public testing::TestWithParam<int> {};
TEST_P(VdpBasicTestsItem, ReportsPass) {
    if (!Present()) GTEST_SKIP() << "../shared/testdata/genesis/vdp-basic-tests.gen is not there";
    std::vector<Press> presses;
    int frame = 300;
    for (int i = 0; i < GetParam(); ++i, frame += 10)
        presses.push_back({frame, kDown});
    presses.push_back({frame + 10, kA});
    int green = 0, red = 0;
    CountResults(RunCartridge(frame + 260, presses), green, red);
    EXPECT_GT(green, 0) << "no PASS";
    EXPECT_EQ(red, 0) << "a FAIL";
}
INSTANTIATE_TEST_SUITE_P(Menu, VdpBasicTestsItem, testing::Values(0, 3, 4, 5, 6, 7, 8, 10, 14));

} // namespace
