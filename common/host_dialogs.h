// common/host_dialogs.h: the modal user interface that loaders and savers below the host may show: file
// choosers and message boxes. The host installs its own routines when it starts; until then (tests, the
// headless runner) a chooser answers "cancelled" and a message box goes to standard error.
#pragma once
#include <cstddef>

// Every chooser has a one-entry filter (a name such as "Genesis ROM Images" and a pattern list such as
// "*.bin;*.smd;*.zip"; an open chooser lists "All files (*)" after it), starts from the path it is given
// and stores the chosen path back into it (up to pathSize bytes with the terminator). It returns false,
// leaving the path as it was, when the user cancels.
struct HostDialogHooksRecord {
    bool (*ChooseOpenFile)(const char* title, const char* filterName, const char* filterPattern, char* path,
                           size_t pathSize);
    bool (*ChooseSaveFile)(const char* title, const char* filterName, const char* filterPattern,
                           const char* defaultExtension, char* path, size_t pathSize);
    bool (*ChooseFolder)(const char* title, char* path, size_t pathSize);
    void (*MessageBox)(const char* caption, const char* text);
    // A small modal choice among labelled options (radio buttons) with OK and Cancel: returns the index
    // chosen, or -1 for Cancel.
    int (*ChooseOne)(const char* title, const char* const* options, int count, int initial);
};
extern HostDialogHooksRecord HostDialogs;

bool HostChooseOpenFile(const char* title, const char* filterName, const char* filterPattern, char* path,
                        size_t pathSize);
bool HostChooseSaveFile(const char* title, const char* filterName, const char* filterPattern,
                        const char* defaultExtension, char* path, size_t pathSize);
bool HostChooseFolder(const char* title, char* path, size_t pathSize);
void HostMessageBox(const char* caption, const char* text);
int HostChooseOne(const char* title, const char* const* options, int count, int initial);
