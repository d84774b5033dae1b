// host/platform/platform.h: the Qt 6 and SDL2 layer in place of the desktop services the host expects.
#pragma once

// Fills every table of host/app_platform.h and the host dialog hooks with the Qt and SDL routines. A
// QApplication must exist. SDL's audio subsystem is started here; a failure only leaves the program
// without sound.
void PlatformInstall();
// Releases what PlatformInstall and the window created (SDL, the window object).
void PlatformUninstall();
// The surface format the next display set-up uses: Rgb565 (the default) or Rgb555, for the tests.
void PlatformSetSurfaceFormat(unsigned char format);
