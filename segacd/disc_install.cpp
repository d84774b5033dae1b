// Puts the disc side into the Sega CD machine: the machine's calls to the drive, the data controller and
// the disc open, and the disc side's view of the gate array and the tray picture.
#include "common/disc_links.h"
#include "segacd/cd_drive.h"
#include "segacd/cdc.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"
#include "segacd/scd_machine.h"

static_assert(kDiscSubRegisterCount == kGateArrayRegisterCount);

namespace {
void RequestLevel(int level) {
    GateArrayRequestInterrupt(static_cast<uint8_t>(1u << level));
}
uint8_t Mode() {
    return CdcRegisters.Mode;
}
} // namespace

void DiscInstall() {
    ScdDiscHooks = {CddReset,
                    CddTick,
                    CddExecuteCommand,
                    CddaMix,
                    CdcReset,
                    CdcReadRegister,
                    CdcWriteRegister,
                    CdcDmaStep,
                    CdcReadHostDataMain,
                    CdcReadHostDataSub,
                    Mode,
                    AspiEmptySlots,
                    DiscOpen,
                    &DiscIdentifyPending,
                    &CddaStep};
    DiscMachineLinks.SubRegisters = GateArraySubRegisters;
    DiscMachineLinks.RequestInterrupt = RequestLevel;
    DiscMachineLinks.TrayPicture = CdTrayPicture;
}
