#include "platform_qt.h"

#include <QApplication>
#include <cstdlib>

#include "host/platform/platform.h"

void StartRealPlatform() {
    static int argc = 1;
    static char name[] = "test_host";
    static char* argv[] = {name, nullptr};
    static QApplication* application = nullptr;
    // No display and no sound device: the tests always run offscreen with SDL's dummy driver.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!application) application = new QApplication(argc, argv);
    PlatformInstall();
}
