// The platform tables with their defaults: no display, no sound device, no window, the standard clock.
#include "host/app_platform.h"

#include <chrono>
#include <cstdio>

namespace {

uint64_t SteadyFrequency() {
    return 1000000000ull;
}
// Nanoseconds, to agree with SteadyFrequency: 16,000,000 ticks are 16 ms. The clock's starting
// point is arbitrary, so only the difference between two readings means anything.
uint64_t SteadyCounter() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool NoDisplayOpen(int, int, bool, uint8_t*) {
    return false;
}
// Leaves both outputs untouched, so a caller may use them only after a true result; on false
// AppPresentFrame skips the drawing.
bool NoLock(uint16_t**, int32_t*) {
    return false;
}
bool NoBlit(const int32_t*) {
    return false;
}
bool NoAudioOpen(int, uint32_t) {
    return false;
}
bool NoCursors(uint32_t*, uint32_t*) {
    return false;
}
bool NoWrite(uint32_t, const uint8_t*, uint32_t) {
    return false;
}
void Nothing() {}
bool NoWindow(const char*, const AppMenuEntry*, int, AppWindowProcedure) {
    return false;
}
void NoText(const char*) {}
void NoSize(int, int) {}
void NoMenuState(int, bool) {}
void NoMenuText(int, const char*) {}
void NoBool(bool) {}
void NoWait(int) {}
// The one default with a visible effect: without a window, messages go to stderr, where the owner
// and icon flags have no use.
void BoxToStderr(const char* text, const char* caption, bool, bool) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
void NoAbout(const char*, const uint8_t*, uint32_t) {}

} // namespace

PlatformClockHooks PlatformClock;
PlatformDisplayHooks PlatformDisplay;
PlatformAudioHooks PlatformAudio;
PlatformWindowHooks PlatformWindow;

// The tables are filled by position, so the order must follow the fields of each struct. The
// compiler accepts a swap of hooks that share a signature, such as SetMenuCheck and
// SetMenuEnabled.
void PlatformResetHooks() {
    PlatformClock = {SteadyFrequency, SteadyCounter};
    PlatformDisplay = {NoDisplayOpen, Nothing, NoLock, Nothing, NoBlit, Nothing};
    PlatformAudio = {NoAudioOpen, Nothing, Nothing, Nothing, NoCursors, NoWrite, Nothing};
    PlatformWindow = {NoWindow, Nothing, NoText, NoSize,      NoMenuState, NoMenuState, NoSize,    NoBool,
                      Nothing,  NoWait,  NoWait, BoxToStderr, NoAbout,     Nothing,     NoMenuText};
}

namespace {
// The tables hold their defaults before anything else runs.
const bool kDefaultsInstalled = (PlatformResetHooks(), true);
} // namespace
