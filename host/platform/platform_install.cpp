// Fills the host's platform tables with the Qt and SDL layer.
#include "host/platform/platform.h"
#include "host/platform/platform_input_install.h"
#include "host/platform/platform_internal.h"
#include "segacd/cd_drive.h"

void PlatformInstall() {
    PlatformResetHooks(); // the standard clock stays: std::chrono::steady_clock
    PlatformInstallWindow();
    PlatformInstallDisplay();
    PlatformInstallAudio();
    PlatformInstallDialogs();
    PlatformInstallInput();
    PlatformCdromInstall(); // real CD-ROM drives through SG_IO
}

void PlatformUninstall() {
    PlatformUninstallAudio();
    PlatformUninstallWindow();
    PlatformBackSurface = QImage();
    PlatformFrontPicture = QImage();
}
