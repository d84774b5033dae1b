/*
 * Gives a test its own scratch folder and puts the disc side's global state back to one known
 * start. Fixtures call ResetDiscSide before and after a test, because these globals outlive the
 * test that changed them.
 */
#include "disc_fixture_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "common/disc_links.h"
#include "common/disc_shared.h"
#include "common/settings_shared.h"
#include "common/shared_state.h"
#include "segacd/cd_drive.h"
#include "segacd/cdc.h"
#include "segacd/cdd.h"
#include "segacd/disc.h"

TempFolder::TempFolder() {
    char pattern[] = "/tmp/talo_disc_XXXXXX";
    // mkdtemp replaces the Xs in place, so the pattern is a writable array and is copied
    // afterwards.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void ResetDiscSide() {
    DiscCloseImage();
    DiscTocFree();
    DiscLinksReset();
    CdPassThrough = {nullptr, nullptr, nullptr};
    AspiOpen();
    AspiSelectedDrive = {0xFF, 0xFF, 0xFF};
    std::memset(DiscMachineLinks.SubRegisters, 0, kDiscSubRegisterCount);
    CueTrackCount = 0;
    CueLeadOut = 0;
    DiscSource = DiscSourceKind::Drive;
    DiscImageLayout = 0;
    DiscIdentifyPending = 0;
    CurrentCountry = 0;
    CountryAutoDetect = 0;
    BRMPerGame = 1;
    std::strcpy(BRMFiles, "/brm");
    std::strcpy(DefaultDrive, "X:X:X None");
    CDReadAhead = 4;
    std::memset(GameName, ' ', 48);
    GameName[48] = 0;
    BatteryRamFile = {};
    CddReset();
    CdcReset();
    // Set after CddReset and CdcReset, so these values stand whatever the resets leave.
    CdcRegisters.Mode = 0;
    std::memset(CdcBuffer, 0, sizeof CdcBuffer);
    CddaFill = 0;
    CddaStep = 1;
    CddState.CddStartDelay = 0;
    SectorReady = 0;
}
