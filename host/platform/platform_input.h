// host/platform/platform_input.h: how the windows hand their key events to the input layer.
#pragma once

class QKeyEvent;

// A key went down or up; pcScanCode is a PC scan code 1-255 (0 is ignored).
void PlatformInputKeyEvent(int pcScanCode, bool pressed);
// The PC scan code of a Qt key event, from its X11/evdev native scan code, or from its Qt key code when
// the platform gives none; 0 for a key without a code. Auto-repeated events carry the key's code too; the
// window hands only the first press and the release to PlatformInputKeyEvent.
int PlatformInputScanCodeFromQt(const QKeyEvent& event);
// The window lost the keyboard focus: every key is released and the next keyboard read fails once.
void PlatformInputFocusLost();
