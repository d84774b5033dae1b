// Joysticks through SDL2's joystick subsystem (no SDL video): up to four devices opened from the
// attached list, polled on demand, with X and Y scaled to -1000..1000.
#include <SDL.h>

#include <cstring>

#include "host/input.h"
#include "host/platform/platform_input_internal.h"

namespace {

// Keeps the open joystick handles in numbered slots and turns SDL's readings into the input
// layer's state record. The subsystem has to be up before a slot can be opened, and both axes have
// to be set before a read reports X and Y. The routines share the one record below: closing or
// reopening a slot also clears its axes flag, so that step is due again afterwards.
struct JoysticksRecord {
    bool SubsystemUp;
    SDL_Joystick* Devices[kMaxJoysticks];
    bool AxesSet[kMaxJoysticks];
};
JoysticksRecord Joysticks = {};

int32_t ScaleAxis(Sint16 value) {
    // Multiplied in 32 bits, since the product overflows 16. With a limit of 1000, 32767 gives
    // 1000, 16384 gives 500, and -32768 gives -1000 because the division truncates toward zero.
    const int32_t scaled = static_cast<int32_t>(value) * kJoystickAxisLimit / 32767;
    return scaled < -kJoystickAxisLimit ? -kJoystickAxisLimit : scaled;
}

// Hundredths of a degree, clockwise from up. Centred needs a value of its own because 0 already
// means up.
uint32_t HatDirection(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

} // namespace

bool PlatformJoysticksOpen() {
    // SDL counts the starts of a subsystem, so a second call must not add one: the close routine
    // quits only once. After a failure the flag stays false and the next call tries again.
    if (!Joysticks.SubsystemUp) Joysticks.SubsystemUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    // The state is read by polling, never through the event queue.
    if (Joysticks.SubsystemUp) SDL_JoystickEventState(SDL_IGNORE);
    return Joysticks.SubsystemUp;
}

void PlatformJoysticksCloseDevices() {
    for (int device = 0; device < kMaxJoysticks; ++device) {
        if (Joysticks.Devices[device]) SDL_JoystickClose(Joysticks.Devices[device]);
        Joysticks.Devices[device] = nullptr;
        Joysticks.AxesSet[device] = false;
    }
}

void PlatformJoysticksClose() {
    // The devices go first, because quitting the subsystem would leave their handles dangling.
    PlatformJoysticksCloseDevices();
    if (Joysticks.SubsystemUp) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    Joysticks.SubsystemUp = false;
}

int PlatformJoysticksCount() {
    if (!Joysticks.SubsystemUp) return 0;
    // With no event loop pumping SDL, this update is what lets it notice joysticks plugged in or
    // pulled out.
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    return count < 0 ? 0 : count;
}

// listIndex is a place in SDL's attached list, device the slot that takes it. A joystick already
// in the slot is closed first, and a failed open leaves the slot empty.
bool PlatformJoystickOpen(int listIndex, int device) {
    if (!Joysticks.SubsystemUp || device < 0 || device >= kMaxJoysticks) return false;
    if (Joysticks.Devices[device]) SDL_JoystickClose(Joysticks.Devices[device]);
    Joysticks.Devices[device] = SDL_JoystickOpen(listIndex);
    Joysticks.AxesSet[device] = false;
    return Joysticks.Devices[device] != nullptr;
}

// SDL's axes 0 and 1 are X and Y; their range is scaled when the state is read.
int PlatformJoystickSetAxes(int device) {
    if (device < 0 || device >= kMaxJoysticks || !Joysticks.Devices[device]) return 0;
    const int axes = SDL_JoystickNumAxes(Joysticks.Devices[device]);
    // Counts how many of X and Y exist: a stick with five axes gives 2, one with a single axis
    // gives 1, and only 2 marks the slot as set.
    const int set = axes < 0 ? 0 : (axes > 2 ? 2 : axes);
    Joysticks.AxesSet[device] = set == 2;
    return set;
}

// Fails for a slot out of range, an empty one or an unplugged joystick, and leaves state untouched
// then.
bool PlatformJoystickRead(int device, JoystickStateRecord* state) {
    if (device < 0 || device >= kMaxJoysticks) return false;
    SDL_Joystick* joystick = Joysticks.Devices[device];
    if (!joystick) return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick)) return false;
    std::memset(state, 0, sizeof *state);
    int32_t* axes[8] = {&state->X,         &state->Y,         &state->Z,          &state->RotationX,
                        &state->RotationY, &state->RotationZ, &state->Sliders[0], &state->Sliders[1]};
    const int axisCount = SDL_JoystickNumAxes(joystick);
    for (int axis = 0; axis < 8 && axis < axisCount; ++axis)
        *axes[axis] = ScaleAxis(SDL_JoystickGetAxis(joystick, axis));
    // X and Y stay at 0 until both were set; the other axes are reported regardless.
    if (!Joysticks.AxesSet[device]) state->X = state->Y = 0;
    const int hats = SDL_JoystickNumHats(joystick);
    // A hat the device lacks has to be written as centred, since the zero from the memset would
    // read as held up.
    for (int hat = 0; hat < 4; ++hat)
        state->PointOfView[hat] = hat < hats ? HatDirection(SDL_JoystickGetHat(joystick, hat)) : 0xFFFFFFFFu;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int button = 0; button < kJoystickButtons && button < buttons; ++button)
        state->Buttons[button] = SDL_JoystickGetButton(joystick, button) ? 0x80 : 0;
    return true;
}
