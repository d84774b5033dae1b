// tests/host/platform_qt.h: the Qt application of the tests that use the real platform layer (offscreen).
#pragma once

// Creates the QApplication once and installs the real platform layer.
void StartRealPlatform();
