#include "platform_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "common/host_dialogs.h"
#include "host/app_platform.h"
#include "host/platform/platform.h"
#include "segacd/cd_drive.h"

namespace {

bool installed = false;
HostDialogHooksRecord dialogsBefore;
CdPassThroughHooks drivesBefore;

// Every test that started the real layer ends with it released and the hooks as they were before, so
// that no later test meets its sound device, window, dialogs or drives (the QApplication itself stays
// for the whole process).
class ReleaseRealPlatform : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (!installed) return;
        installed = false;
        PlatformUninstall();
        PlatformResetHooks();
        HostDialogs = dialogsBefore;
        CdPassThrough = drivesBefore;
    }
};

const bool kListening = (testing::UnitTest::GetInstance()->listeners().Append(new ReleaseRealPlatform), true);

} // namespace

void StartRealPlatform() {
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    static QApplication* application = nullptr;
    (void)kListening;
    // No display and no sound device: the tests always run offscreen with SDL's dummy driver.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!application) application = new QApplication(argc, argv);
    if (!installed) {
        dialogsBefore = HostDialogs;
        drivesBefore = CdPassThrough;
    }
    PlatformInstall();
    installed = true;
}
