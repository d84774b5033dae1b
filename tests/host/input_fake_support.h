// A scripted stand-in for the desktop's keyboard and joysticks, installed into InputPlatform.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/input.h"

struct FakeInputDesktop {
    bool ServiceOk = true;
    bool KeyboardOk = true;
    bool BindOk = true;
    bool Acquired = true;
    int Acquisitions = 0;
    void* BoundWindow = nullptr;
    uint8_t Keys[256] = {};
    int Attached = 0;                       // joysticks in the list
    std::vector<int> UnusableListed;        // list indices that cannot be opened
    int Axes[8] = {2, 2, 2, 2, 2, 2, 2, 2}; // by list index
    int OpenedList[kMaxJoysticks] = {-1, -1, -1, -1};
    JoystickStateRecord Sticks[8] = {}; // by list index
    bool ReadOk = true;
    std::vector<std::string> Warnings; // captions of the message boxes shown
    bool installed = false;

    FakeInputDesktop() = default;
    FakeInputDesktop(const FakeInputDesktop&) = delete;
    FakeInputDesktop& operator=(const FakeInputDesktop&) = delete;
    ~FakeInputDesktop();
    void Install();
    void Press(int code) { Keys[code] = 0x80; }
    void Release(int code) { Keys[code] = 0; }
};
extern FakeInputDesktop* FakeInput;
