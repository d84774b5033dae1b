// The keyboard on Qt key events: the windows hand each key to PlatformInputKeyEvent as a PC scan code,
// which keeps a live 256-byte state; the input layer copies it once per batch. A press is also latched
// until that copy, so a tap shorter than a frame still counts once. Joysticks are read only while the
// bound window is the active one.
#include "host/platform/platform_input.h"

#include <QKeyEvent>
#include <QWidget>
#include <array>
#include <cstring>

#include "host/input.h"
#include "host/input_platform.h"
#include "host/platform/platform_input_install.h"
#include "host/platform/platform_input_internal.h"
#include "host/platform/platform_property_sheet.h"

namespace {

struct KeyboardRecord {
    uint8_t Live[256];    // the keys down now
    uint8_t Latched[256]; // the keys pressed since the last read
    bool Acquired;
    void* Window; // the bound window (a QWidget), null for the main window
};
KeyboardRecord Keyboard = {};

// X11 and Wayland key codes are the Linux evdev codes plus 8. Evdev codes 1-88 are the PC set-1 codes
// themselves; the rest (the keys that send an 0xE0 prefix among them) are listed here.
struct ExtraKey {
    uint8_t Evdev;
    uint8_t Pc;
};
constexpr ExtraKey kExtraKeys[] = {
    {89, 0x73},  {92, 0x79},  {93, 0x70},  {94, 0x7B},  {96, 0x9C},  {97, 0x9D},  {98, 0xB5},  {99, 0xB7},
    {100, 0xB8}, {102, 0xC7}, {103, 0xC8}, {104, 0xC9}, {105, 0xCB}, {106, 0xCD}, {107, 0xCF}, {108, 0xD0},
    {109, 0xD1}, {110, 0xD2}, {111, 0xD3}, {113, 0xA0}, {114, 0xAE}, {115, 0xB0}, {116, 0xDE}, {117, 0x8D},
    {119, 0xC5}, {121, 0xB3}, {124, 0x7D}, {125, 0xDB}, {126, 0xDC}, {127, 0xDD}, {142, 0xDF}, {143, 0xE3},
    {163, 0x99}, {164, 0xA2}, {165, 0x90}, {166, 0xA4}, {183, 0x64}, {184, 0x65}, {185, 0x66},
};
constexpr int kNativeOffset = 8;

constexpr std::array<uint8_t, 256> BuildNativeTable() {
    std::array<uint8_t, 256> table{};
    for (int evdev = 1; evdev <= 88; ++evdev)
        if (evdev != 84 && evdev != 85) table[evdev + kNativeOffset] = static_cast<uint8_t>(evdev);
    for (const ExtraKey& key : kExtraKeys)
        table[key.Evdev + kNativeOffset] = key.Pc;
    return table;
}
constexpr std::array<uint8_t, 256> kNativeToPc = BuildNativeTable();

// Without a native code: the Qt key code, and the keypad flag for the keys that exist twice.
int ScanCodeFromQtKey(int key, bool keypad) {
    static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    static constexpr uint8_t kKeypadDigits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return kLetters[key - Qt::Key_A];
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (keypad) return kKeypadDigits[key - Qt::Key_0];
        return key == Qt::Key_0 ? 11 : 2 + (key - Qt::Key_1);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) return 59 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_F11: return 87;
    case Qt::Key_F12: return 88;
    case Qt::Key_Escape: return 1;
    case Qt::Key_Minus: return keypad ? 74 : 12;
    case Qt::Key_Underscore: return 12;
    case Qt::Key_Equal: return 13;
    case Qt::Key_Plus: return keypad ? 78 : 13;
    case Qt::Key_Backspace: return 14;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 15;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 26;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 27;
    case Qt::Key_Return: return 28;
    case Qt::Key_Enter: return 0x9C;
    case Qt::Key_Control: return 29;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 39;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 40;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 41;
    case Qt::Key_Shift: return 42;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 43;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 51;
    case Qt::Key_Period: return keypad ? 83 : 52;
    case Qt::Key_Greater: return 52;
    case Qt::Key_Slash: return keypad ? 0xB5 : 53;
    case Qt::Key_Question: return 53;
    case Qt::Key_Asterisk: return keypad ? 55 : 9;
    case Qt::Key_Alt: return 56;
    case Qt::Key_AltGr: return 0xB8;
    case Qt::Key_Space: return 57;
    case Qt::Key_CapsLock: return 58;
    case Qt::Key_NumLock: return 69;
    case Qt::Key_ScrollLock: return 70;
    case Qt::Key_Exclam: return 2;
    case Qt::Key_At: return 3;
    case Qt::Key_NumberSign: return 4;
    case Qt::Key_Dollar: return 5;
    case Qt::Key_Percent: return 6;
    case Qt::Key_AsciiCircum: return 7;
    case Qt::Key_Ampersand: return 8;
    case Qt::Key_ParenLeft: return 10;
    case Qt::Key_ParenRight: return 11;
    case Qt::Key_Home: return keypad ? 0x47 : 0xC7;
    case Qt::Key_Up: return keypad ? 0x48 : 0xC8;
    case Qt::Key_PageUp: return keypad ? 0x49 : 0xC9;
    case Qt::Key_Left: return keypad ? 0x4B : 0xCB;
    case Qt::Key_Clear: return 0x4C;
    case Qt::Key_Right: return keypad ? 0x4D : 0xCD;
    case Qt::Key_End: return keypad ? 0x4F : 0xCF;
    case Qt::Key_Down: return keypad ? 0x50 : 0xD0;
    case Qt::Key_PageDown: return keypad ? 0x51 : 0xD1;
    case Qt::Key_Insert: return keypad ? 0x52 : 0xD2;
    case Qt::Key_Delete: return keypad ? 0x53 : 0xD3;
    case Qt::Key_Pause: return 0xC5;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return 0xB7;
    case Qt::Key_Meta: return 0xDB;
    case Qt::Key_Menu: return 0xDD;
    default: return 0;
    }
}

// The keyboard needs no set-up; joysticks that SDL cannot offer are only left out.
bool Open() {
    PlatformJoysticksOpen();
    return true;
}
void Close() {
    PlatformJoysticksClose();
}
bool OpenKeyboard() {
    Keyboard = {};
    return true;
}
void CloseKeyboard() {
    Keyboard = {};
}
void ReleaseEveryKey() {
    std::memset(Keyboard.Live, 0, sizeof Keyboard.Live);
    std::memset(Keyboard.Latched, 0, sizeof Keyboard.Latched);
}
bool BindKeyboard(void* window) {
    Keyboard.Window = window;
    ReleaseEveryKey();
    Keyboard.Acquired = true;
    return true;
}
void AcquireKeyboard() {
    Keyboard.Acquired = true;
}
bool ReadKeyboard(uint8_t* state) {
    if (!Keyboard.Acquired) return false;
    for (int code = 0; code < 256; ++code)
        state[code] = Keyboard.Live[code] | Keyboard.Latched[code];
    std::memset(Keyboard.Latched, 0, sizeof Keyboard.Latched);
    return true;
}
bool KeyHeld(int pcScanCode) {
    return pcScanCode > 0 && pcScanCode < 256 && Keyboard.Live[pcScanCode] != 0;
}

// The joysticks' foreground mode: in the background a joystick presses nothing.
bool BoundWindowActive() {
    const QWidget* window =
        Keyboard.Window ? static_cast<const QWidget*>(Keyboard.Window) : PlatformOwnerWindow();
    return window && window->isActiveWindow();
}
bool ReadJoystick(int device, JoystickStateRecord* state) {
    if (!PlatformJoystickRead(device, state)) return false;
    if (!BoundWindowActive()) {
        std::memset(state, 0, sizeof *state);
        for (uint32_t& hat : state->PointOfView)
            hat = 0xFFFFFFFFu; // centred
    }
    return true;
}

// Linking the layer installs it, so the host's start-up needs no call of its own.
const bool kInstalled = (PlatformInstallInput(), true);

} // namespace

void PlatformInputKeyEvent(int pcScanCode, bool pressed) {
    if (pcScanCode <= 0 || pcScanCode > 255) return;
    Keyboard.Live[pcScanCode] = pressed ? 0x80 : 0;
    if (pressed) Keyboard.Latched[pcScanCode] = 0x80;
}

int PlatformInputScanCodeFromQt(const QKeyEvent& event) {
    const quint32 native = event.nativeScanCode();
    if (native != 0 && native < kNativeToPc.size()) return kNativeToPc[native];
    if (native != 0) return 0;
    return ScanCodeFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

void PlatformInputFocusLost() {
    ReleaseEveryKey();
    Keyboard.Acquired = false;
}

void PlatformInstallInput() {
    (void)kInstalled;
    InputPlatform = {Open,
                     Close,
                     OpenKeyboard,
                     CloseKeyboard,
                     BindKeyboard,
                     AcquireKeyboard,
                     ReadKeyboard,
                     KeyHeld,
                     PlatformJoysticksCount,
                     PlatformJoystickOpen,
                     PlatformJoystickSetAxes,
                     ReadJoystick,
                     PlatformJoysticksCloseDevices};
    PlatformInstallCaptureWindow();
    PlatformInstallPropertySheet();
}
