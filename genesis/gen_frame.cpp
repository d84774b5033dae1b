// The Genesis frame: the Genesis line schedule with the cartridge machine's hooks, and nothing else
// between the slices.
#include "cpu68k/m68k.h"
#include "genesis/gen_line_schedule.h"
#include "genesis/gen_machine.h"
#include "genesis/vdp.h"

uint8_t VdpHintCounter = 0xFF;

namespace {

struct CartridgeFrame {
    static void BeginFrame() { GenInstallHandlers(); }
    static void StartLine() {}
    static void Slice(int cycles, int after) {
        M68kContext& x = M68kMainCpu.Context;
        x.CycleCounter += cycles * 65536;
        x.CyclesAfterSlice = after * 65536;
        VdpRunDma();
        M68kRun(M68kMainCpu);
    }
    static void EndFrameSound() {}
};

} // namespace

void GenRunFrame() {
    CartridgeFrame frame;
    GenLineSchedule::RunFrame(frame);
}
