/*
 * Replaces the input layer's platform hooks and the message box with functions that answer from a
 * scripted desktop. Install makes one desktop current through the FakeInput pointer; the hooks
 * then read its switches, keys and sticks at each call, so a test can change them between two
 * reads. The hooks also record what they were asked to do, such as the window bound last.
 */
#include "input_fake_support.h"

#include <algorithm>
#include <cstring>

#include "common/host_dialogs.h"
#include "host/input_platform.h"

FakeInputDesktop* FakeInput = nullptr;

namespace {
void FakeMessageBox(const char* caption, const char*) {
    if (FakeInput) FakeInput->Warnings.push_back(caption);
}
} // namespace

// The hooks point at this desktop: a later test must not reach it once it is gone.
FakeInputDesktop::~FakeInputDesktop() {
    // A desktop that was never installed must leave the hooks of another one alone.
    if (!installed) return;
    InputPlatform = {};
    if (HostDialogs.MessageBox == FakeMessageBox) HostDialogs.MessageBox = nullptr;
    if (FakeInput == this) FakeInput = nullptr;
}

void FakeInputDesktop::Install() {
    FakeInput = this;
    installed = true;
    // The lambdas capture nothing and reach the desktop through FakeInput, so it must be set
    // whenever a hook that uses it runs.
    InputPlatform.Open = [] { return FakeInput->ServiceOk; };
    InputPlatform.Close = [] {};
    InputPlatform.OpenKeyboard = [] { return FakeInput->KeyboardOk; };
    InputPlatform.CloseKeyboard = [] {};
    InputPlatform.BindKeyboard = [](void* window) {
        FakeInput->BoundWindow = window;
        FakeInput->Acquired = true;
        return FakeInput->BindOk;
    };
    InputPlatform.AcquireKeyboard = [] {
        FakeInput->Acquired = true;
        ++FakeInput->Acquisitions;
    };
    InputPlatform.ReadKeyboard = [](uint8_t* state) {
        if (!FakeInput->Acquired) return false;
        std::memcpy(state, FakeInput->Keys, 256);
        return true;
    };
    InputPlatform.KeyHeld = [](int code) { return FakeInput->Keys[code] != 0; };
    InputPlatform.CountJoysticks = [] { return FakeInput->Attached; };
    InputPlatform.OpenJoystick = [](int listIndex, int device) {
        // The list index is the place among attached joysticks, the device is the slot it was
        // opened into; later reads go from slot to list index.
        const auto& bad = FakeInput->UnusableListed;
        if (std::find(bad.begin(), bad.end(), listIndex) != bad.end()) return false;
        FakeInput->OpenedList[device] = listIndex;
        return true;
    };
    InputPlatform.SetJoystickAxes = [](int device) { return FakeInput->Axes[FakeInput->OpenedList[device]]; };
    InputPlatform.ReadJoystick = [](int device, JoystickStateRecord* state) {
        if (!FakeInput->ReadOk) return false;
        *state = FakeInput->Sticks[FakeInput->OpenedList[device]];
        return true;
    };
    InputPlatform.CloseJoysticks = [] {};
    HostDialogs.MessageBox = FakeMessageBox;
}
