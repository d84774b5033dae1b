// host/platform/platform_input_install.h: puts the Qt and SDL routines into the input layer's table, the
// capture windows' table and the configuration sheet's. Linking the input layer installs them before main;
// calling it again restores them (after a test has put fakes in their place).
#pragma once

void PlatformInstallInput();
