// Fuzz target: "Talo.ini" read over the defaults. Whatever the file holds, the settings it gives are
// written back and read again to the same file: the writer's output is a fixed point of the reader.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/config_file.h"
#include "host/settings.h"
#include "tests/fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    ConfigSetDefaults();
    const std::string path = FuzzWriteFile("Talo.ini", data, size);
    std::snprintf(ConfigPath, sizeof ConfigPath, "%s", path.c_str());
    ConfigLoad();
    ConfigSave();
    const std::vector<uint8_t> first = FuzzReadFile(path);
    ConfigSetDefaults();
    std::snprintf(ConfigPath, sizeof ConfigPath, "%s", path.c_str());
    ConfigLoad();
    ConfigSave();
    if (FuzzReadFile(path) != first) std::abort();
    return 0;
}
