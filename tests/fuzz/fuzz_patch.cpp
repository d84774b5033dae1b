// Fuzz target: patch codes typed by the user and the ".pat" file of a game. The bytes are taken as a
// ".pat" file and, line by line, as codes typed into the dialog; the list is then applied and removed,
// which must give the cartridge back unchanged.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "media/patch_codes.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000) return 0;
    static bool ready = false;
    static std::vector<uint8_t> cartridge;
    if (!ready) {
        FuzzQuietHost();
        cartridge = FuzzGenesisCartridge(0x10000);
        FuzzGenesisStart(cartridge);
        PatchInit();
        ready = true;
    }
    PatchClearAll();
    const std::string path = FuzzWriteFile("game.pat", data, size);
    PatchLoadFile(path.c_str());

    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int lines = 0; start < text.size() && lines < 64; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        uint32_t address = 0;
        uint16_t value = 0;
        if (PatchDecodeCode(line.c_str(), &address, &value) == kPatchCodeValid &&
            ((address & 1) || address >= (4u << 20)))
            std::abort();
        PatchAddCode(line.c_str(), line.c_str());
    }
    char formatted[128];
    for (PatchCode* code = PatchTable; code && code->Address != kPatchEndMark; ++code) {
        PatchFormatCode(*code, formatted, sizeof formatted);
        code->Enabled = 1;
    }
    PatchApplyAll();
    PatchRemoveAll();
    if (std::memcmp(RomImage, cartridge.data(), cartridge.size()) != 0) std::abort();
    PatchSaveFile((FuzzFolder() + "/saved.pat").c_str());
    if (PatchCodeCount() > 0) PatchDeleteCode(PatchTable);
    return 0;
}
