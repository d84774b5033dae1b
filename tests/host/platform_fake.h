// tests/host/platform_fake.h: a scripted stand-in for the platform layer: a clock the test sets, a sound
// buffer whose play and write cursors the test places, an in-memory back surface, and a window that
// records what the host asks of it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakePlatformRecord {
    // clock
    uint64_t Frequency = 3579545;
    uint64_t Now = 1000;
    // sound
    bool AudioOpens = true;
    bool AudioOpen = false;
    int AudioRate = 0;
    uint32_t AudioBytes = 0;
    bool Playing = false;
    uint32_t PlayCursor = 0;
    uint32_t WriteCursor = 0;
    bool CursorsFail = false;
    std::vector<uint8_t> Ring;
    std::vector<uint32_t> WriteOffsets;
    // display
    bool DisplayOpens = true;
    bool DisplayIsOpen = false;
    bool FullScreen = false;
    uint8_t Format = 0;
    bool LockFails = false;
    int Width = 0, Height = 0;
    std::vector<uint16_t> Surface; // 640 x 480, pitch 1280
    int Blits = 0;
    int Clears = 0;
    // window
    bool WindowExists = false;
    std::string Title;
    std::map<int, bool> Checks;
    std::map<int, bool> Enabled;
    std::map<int, std::string> MenuTexts; // empty: hidden
    std::vector<std::string> Boxes;
    int Popups = 0;
    int Abouts = 0;
    int PatchDialogs = 0;
    bool CursorVisible = true;
    int ClientWidth = 0, ClientHeight = 0;
    std::string Calls; // 'f' for each frame run, 'w' for each sleep of the loop, 'p' for each pump
    int Pumps = 0;
    int Waits = 0;
    int IdleWaits = 0;
    int LastIdleWait = 0; // microseconds
    // What a minimised wait delivers: the window procedure is called with this message when set.
    bool DestroyOnWait = false;
};
extern FakePlatformRecord FakePlatform;

// Installs the fake into every platform table and resets the host's records the tests rely on.
void InstallFakePlatform();

// A machine of the test's own in place of the Genesis: it counts its frames and the SkipRender of each.
struct FakeMachineRecord {
    int PowerUps = 0;
    int LastPower = -1;
    bool PowerUpFails = false;
    int HardResets = 0;
    int SoftResets = 0;
    std::vector<int> FrameSkips; // SkipRender at each frame
    int SetSkipOnFrame = -1;     // the frame (0-based) that sets SkipRender itself
    void (*OnFrame)() = nullptr; // run by each frame
    int Frees = 0;
};
extern FakeMachineRecord FakeMachine;

// The fake platform, the fake machine in the Genesis entry, a window and an open display, and the idle
// machine started as the program starts it. Undone by the destructor.
class HostFixture {
  public:
    // fakeMachine: the test's machine in the Genesis entry; false keeps the real Genesis.
    explicit HostFixture(bool fakeMachine = true);
    ~HostFixture();
    void StartFakeMachine(); // switches to the fake machine (the Genesis entry)
    // Moves the fake sound device's play cursor one segment on and runs the standard batch.
    int PlayOneSegment();
};
