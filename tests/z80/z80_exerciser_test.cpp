// The Z80 instruction exercisers (zexdoc, zexall) under a small CP/M stand-in: the program at 0x0100,
// BDOS calls at 0x0005 answered through an OUT to port 0, the warm boot at 0x0000 signalled through
// an OUT to port 1. Each exerciser group prints its name and OK or an ERROR line with both CRCs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/z80/z80_test_fixture.h"

namespace {

std::string TestdataPath(const char* name) {
    return std::string(TALO_TESTDATA_DIR) + "/z80/" + name;
}

struct ExerciserRun {
    std::string output;
    bool finished = false;
};

ExerciserRun RunExerciser(const std::vector<uint8_t>& program) {
    Z80TestMachine m;
    m.SetLogging(false);
    m.Place(Z80TestMachine::kCodeStart, program);
    m.Place(0x0000, {0xD3, 0x01, 0x76}); // warm boot: OUT (1),A; HALT
    m.Place(0x0005, {0xC3, 0x00, 0xFE}); // BDOS entry; its operand is the stack top
    m.Place(0xFE00, {0xD3, 0x00, 0xC9}); // OUT (0),A; RET
    ExerciserRun run;
    m.OnPortOut = [&](uint16_t port, uint8_t) {
        if ((port & 0xFF) == 1) {
            run.finished = true;
            return;
        }
        const uint8_t function = static_cast<uint8_t>(Z80Context.BC);
        if (function == 2) {
            run.output += static_cast<char>(Z80Context.DE & 0xFF);
        } else if (function == 9) {
            for (uint16_t a = static_cast<uint16_t>(Z80Context.DE); m.Byte(a) != '$'; ++a) {
                run.output += static_cast<char>(m.Byte(a));
            }
        }
    };
    // Some billions of T-states: the whole run is bounded so that a broken core cannot hang the test.
    for (long long spent = 0; !run.finished && spent < 120'000'000'000LL; spent += 100'000'000) {
        Z80Context.CycleBudget = 100'000'000;
        Z80Run();
    }
    return run;
}

// Group names (up to their dots) whose lines report an ERROR.
std::set<std::string> FailedGroups(const std::string& output) {
    std::set<std::string> failed;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("ERROR") == std::string::npos) continue;
        std::string name = line.substr(0, line.find(".."));
        name.erase(0, name.find_first_not_of("\r\n "));
        while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        failed.insert(name);
    }
    return failed;
}

std::vector<uint8_t> LoadOrSkip(const char* name, bool& present) {
    std::ifstream file(TestdataPath(name), std::ios::binary);
    present = static_cast<bool>(file);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST(Z80Exerciser, ZexdocEveryGroupPasses) {
    bool present;
    const std::vector<uint8_t> program = LoadOrSkip("zexdoc.com", present);
    if (!present) GTEST_SKIP() << "zexdoc.com not found in " << TestdataPath("");
    const ExerciserRun run = RunExerciser(program);
    std::cout << run.output << "\n";
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.output.find("Tests complete"), std::string::npos);
    EXPECT_EQ(FailedGroups(run.output), std::set<std::string>{});
}

// zexall also checks flag bits 5 and 3 (Y and X). Our core settles them in its own way for four groups,
// and those groups' CRCs differ from the chip the exerciser's CRCs come from:
const std::set<std::string> kZexallDiffering = {
    // SCF and CCF clear Y and X; the chip copies them from A.
    "<daa,cpl,scf,ccf>",
    // BIT n,r and BIT n,(HL) take Y and X from the tested bit alone; the chip copies them from the
    // whole register, and for (HL) from the high byte of its internal address latch.
    "bit n,<b,c,d,e,h,l,(hl),a>",
    // BIT n,(IX+d) takes Y and X from the tested bit; the chip takes them from the high byte of IX+d.
    "bit n,(<ix,iy>+1)",
    // The shifts and rotates on (IX+d) and (IY+d) clear Y and X; the chip copies them from the result.
    "shf/rot (<ix,iy>+1)",
};

TEST(Z80Exerciser, ZexallDiffersOnlyWhereYAndXAreOurOwn) {
    bool present;
    const std::vector<uint8_t> program = LoadOrSkip("zexall.com", present);
    if (!present) GTEST_SKIP() << "zexall.com not found in " << TestdataPath("");
    const ExerciserRun run = RunExerciser(program);
    std::cout << run.output << "\n";
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.output.find("Tests complete"), std::string::npos);
    EXPECT_EQ(FailedGroups(run.output), kZexallDiffering);
}

} // namespace
