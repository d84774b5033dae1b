// host/app_platform.h: what the host shell asks of the desktop, one table of plain functions per service.
// The real layer (host/platform/, Qt 6 and SDL2) fills the tables at start-up; the tests fill them with
// fakes. Until something is installed the defaults answer "no device" and do nothing, so the host's
// code runs headless.
#pragma once
#include <cstdint>

// ---- clock ------------------------------------------------------------------------------------------------
struct PlatformClockHooks {
    uint64_t (*Frequency)(); // ticks per second
    uint64_t (*Counter)();   // a monotonic tick count
};
extern PlatformClockHooks PlatformClock;

// ---- display: a 16-bit back surface shown in the window or full screen ----------------------------------
struct PlatformDisplayHooks {
    // Creates the back surface of width x height (320x240 or 640x480) and shows the window in its
    // windowed form (menu, caption, client area exactly the picture) or full screen (no menu, the
    // picture scaled with its aspect kept on black). Stores the surface's SurfaceFormat in format.
    bool (*Open)(int width, int height, bool fullScreen, uint8_t* format);
    void (*Close)();
    bool (*Lock)(uint16_t** pixels, int32_t* pitch); // the whole back surface
    void (*Unlock)();
    // Shows the rectangle (left, top, right, bottom) of the back surface; false when nothing is open.
    bool (*Blit)(const int32_t* rect);
    void (*Clear)(); // the whole back surface to colour 0
};
extern PlatformDisplayHooks PlatformDisplay;

// ---- sound: an eight-segment looping buffer played by the sound device ----------------------------------
struct PlatformAudioHooks {
    // Opens the device at rate Hz, 16-bit stereo, with a silent looping buffer of bufferBytes, stopped.
    bool (*Open)(int rate, uint32_t bufferBytes);
    void (*Close)();
    void (*Play)(); // plays looping from the play cursor
    void (*Stop)();
    bool (*Cursors)(uint32_t* play, uint32_t* write); // byte offsets in the buffer
    bool (*Write)(uint32_t offset, const uint8_t* data, uint32_t length);
    void (*Clear)(); // the whole buffer to silence
};
extern PlatformAudioHooks PlatformAudio;

// ---- window, menus and events
// ------------------------------------------------------------------------------ The window's events, as the
// window procedure sees them.
enum class AppMessage : uint8_t {
    Create,
    Destroy,
    Close, // the user asks to close the window
    Move,
    Activate,
    Size, // first parameter: one of the AppSize kinds
    Paint,
    ContextMenu, // parameters: the pointer's screen position x, y
    Command,     // first parameter: the command identifier
    SysCommand,  // first parameter: the system command
    EnterMenuLoop,
    EnterSizeMove,
};
constexpr int kAppSizeRestored = 0;
constexpr int kAppSizeMinimized = 1;
constexpr int kAppSizeMaximized = 2;
using AppWindowProcedure = long (*)(AppMessage message, long first, long second);

// One entry of the menu description: a pop-up opens a sub-menu (ended by an End entry), an item carries
// its command, a separator divides. Text marks its mnemonic with '&' ("&File": Alt+F opens the menu).
// shortcut is the accelerator's text shown beside the item; only a checkable item shows a check box.
enum class AppMenuKind : uint8_t { Popup, Item, Separator, End };
struct AppMenuEntry {
    AppMenuKind Kind;
    const char* Text;
    int Command;
    const char* Shortcut;
    bool Checkable;
};

// Accelerator keys are given by the PC virtual-key code of the key and its modifiers.
constexpr int kAppKeyShift = 1;
constexpr int kAppKeyControl = 2;
constexpr int kAppKeyAlt = 4;

struct PlatformWindowHooks {
    // Creates the main window (hidden) with the menu of the description; its events go to procedure.
    bool (*Create)(const char* title, const AppMenuEntry* menu, int entries, AppWindowProcedure procedure);
    void (*Destroy)(); // sends Destroy
    void (*SetTitle)(const char* text);
    void (*SetClientSize)(int width, int height);
    void (*SetMenuCheck)(int command, bool checked);
    void (*SetMenuEnabled)(int command, bool enabled);
    void (*ShowPopupMenu)(int x, int y); // modal; returns once the menu is closed
    void (*SetCursorVisible)(bool visible);
    // Dispatches the waiting events without blocking.
    void (*PumpMessages)();
    // Blocks until an event arrives or timeoutMs passes, dispatching what came.
    void (*WaitMessages)(int timeoutMs);
    // Sleeps for microseconds in place of a busy poll, dispatching nothing: the pump after it takes what
    // came meanwhile. What the window has drawn is sent to the display first.
    void (*WaitIdle)(int microseconds);
    // A modal message box; owned: over the main window, else without owner. warning: exclamation icon.
    void (*MessageBox)(const char* text, const char* caption, bool owned, bool warning);
    // The about box with its text; sound (may be null) is a WAV file image played while it is open.
    void (*About)(const char* text, const uint8_t* sound, uint32_t soundLength);
    // The Game Genie dialog over the patch-code list of the running cartridge.
    void (*PatchDialog)();
    // Renames the menu item of command; null text hides the item, any text shows it again.
    void (*SetMenuText)(int command, const char* text);
};
extern PlatformWindowHooks PlatformWindow;

// Restores the defaults of every table (no devices); the tests call it between cases.
void PlatformResetHooks();
