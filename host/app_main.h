// host/app_main.h: the program's life: start-up, the main loop with its two pacing modes, shutdown.
#pragma once
#include <cstdint>

extern uint64_t AppPerfFrequency; // clock ticks per second, read once at start-up
extern uint64_t AppFpsStamp;      // clock value at which the frame-rate measurement began; 0 none
extern uint64_t AppPacingStamp;   // alternate timing: the time from which the next frame is due; 0 none
extern uint32_t AppFramesShown;   // frames presented since AppFpsStamp
extern int32_t AppMinimized;      // the window is minimised
extern bool AppQuitPosted;        // the window is gone: the main loop ends

// Start-up, main loop and shutdown. 0 when the window cannot be created; 1 after the shutdown sequence.
int AppMain();
// One iteration of the main loop: a batch of frames, the message pump, the minimised wait. False once the
// loop is to end.
bool AppMainLoopStep();
// The batches alone (the tests run them with fakes). Each returns the frames it ran.
int AppStandardBatch();
int AppAlternateBatch();
// The frame-rate step after every presented frame.
void AppFrameRateStep();
// The shutdown sequence: settings written, logs closed, devices and machine released.
void AppShutdown();
// What the machines and loaders below the host call back: the sound output, the status line, the
// machine switch, the title and the country check marks.
void AppInstallHostHooks();
// Asks the main loop to end as closing the window does; safe from a signal handler.
void AppRequestQuit();
// A signal asked the program to end (it has not reached the main loop yet, or the shutdown it started
// runs): whatever waits for the user - a dialog, a menu, a capture window - is to be closed as if
// cancelled, so that the command that opened it returns.
bool AppQuitSignalled();
