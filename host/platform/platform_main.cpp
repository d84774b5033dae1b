// The talo executable: the Qt application around the host's start-up, main loop and shutdown.
#include <QApplication>

#include "host/app_main.h"
#include "host/platform/platform.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talo"));
    PlatformInstall();
    const int result = AppMain();
    PlatformUninstall();
    return result == 1 ? 0 : 1;
}
