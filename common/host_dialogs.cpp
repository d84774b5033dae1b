/*
 * Passes each dialog request to the matching hook in HostDialogs, testing it for null first. All
 * hooks start null, so code below the host can call these functions before any are installed and
 * get a fallback answer.
 */
#include "common/host_dialogs.h"

#include <cstdio>

HostDialogHooksRecord HostDialogs = {nullptr, nullptr, nullptr, nullptr, nullptr};

bool HostChooseOpenFile(const char* title, const char* filterName, const char* filterPattern, char* path,
                        size_t pathSize) {
    // With no hook, && stops before the call: the result is false and path stays untouched.
    return HostDialogs.ChooseOpenFile &&
           HostDialogs.ChooseOpenFile(title, filterName, filterPattern, path, pathSize);
}

bool HostChooseSaveFile(const char* title, const char* filterName, const char* filterPattern,
                        const char* defaultExtension, char* path, size_t pathSize) {
    return HostDialogs.ChooseSaveFile &&
           HostDialogs.ChooseSaveFile(title, filterName, filterPattern, defaultExtension, path, pathSize);
}

bool HostChooseFolder(const char* title, char* path, size_t pathSize) {
    return HostDialogs.ChooseFolder && HostDialogs.ChooseFolder(title, path, pathSize);
}

void HostMessageBox(const char* caption, const char* text) {
    if (HostDialogs.MessageBox)
        HostDialogs.MessageBox(caption, text);
    else
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

int HostChooseOne(const char* title, const char* const* options, int count, int initial) {
    // Without a hook the answer is -1, since 0 would mean the first option.
    return HostDialogs.ChooseOne ? HostDialogs.ChooseOne(title, options, count, initial) : -1;
}
