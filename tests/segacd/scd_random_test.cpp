// Random programs on both 68000s, with random register writes of every kind they happen to make: code
// fetch, the maps, the gate array, the stamp unit and the PCM chip never reach outside the machine's
// memories (the sanitizer build checks every access).
#include <cstring>
#include <random>

#include "common/segacd_settings.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "scd_fixture_support.h"
#include "segacd/scd_machine.h"

namespace {

class ScdRandomTest : public ScdMachineTest, public testing::WithParamInterface<int> {};

TEST_P(ScdRandomTest, RandomProgramsStayInsideTheMachine) {
    PowerUpBare();
    std::mt19937 random(static_cast<uint32_t>(GetParam()) * 7919u + 1);
    auto fill = [&](uint8_t* block, uint32_t size) {
        for (uint32_t i = 0; i < size; ++i)
            block[i] = static_cast<uint8_t>(random());
    };
    fill(RomImage, kScdBiosBytes);
    fill(PrgRam, kPrgRamBytes);
    fill(WordRam2M, kWordRam2MBytes);
    // Aim some starts at the tops of blocks, so fetch runs off their ends.
    const uint32_t starts[4] = {0x01FFFC, 0x03FFFE, 0x23FFFC, 0xFFFFFE};
    const uint32_t subStarts[3] = {0x07FFFC, 0x0BFFFE, 0x0DFFFC};
    RomImage[4] = RomImage[5] = 0;
    RomImage[6] = static_cast<uint8_t>(starts[GetParam() & 3] >> 8);
    RomImage[7] = static_cast<uint8_t>(starts[GetParam() & 3]);
    RomImage[5] = static_cast<uint8_t>(starts[GetParam() & 3] >> 16);
    const uint32_t subStart = subStarts[GetParam() % 3];
    PrgRam[4] = 0;
    PrgRam[5] = static_cast<uint8_t>(subStart >> 16);
    PrgRam[6] = static_cast<uint8_t>(subStart >> 8);
    PrgRam[7] = static_cast<uint8_t>(subStart);
    M68kReset(M68kMainCpu);
    ScdMainWriteByte(0xA12001, 0x01); // release the sub CPU
    PerfectSync = static_cast<uint8_t>(GetParam() & 1);
    for (int frame = 0; frame < 4; ++frame) {
        ScdRunFrame();
        EXPECT_LE(M68kMainCpu.Context.Pc, 0xFFFFFFu);
        if (!ScdSubCpuRunning()) ScdMainWriteByte(0xA12001, 0x01);
    }
    PerfectSync = 0;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScdRandomTest, testing::Range(0, 24));

} // namespace
