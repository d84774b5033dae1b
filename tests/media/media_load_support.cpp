#include "tests/media/media_load_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_machine.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"

std::vector<ShownBox> MediaLoadTest::boxes;
std::vector<std::string> MediaLoadTest::messages;
std::string MediaLoadTest::chosenPath;
int MediaLoadTest::chosenOption = -1;

namespace {

bool FakeChoose(char* path, size_t size) {
    if (MediaLoadTest::chosenPath.empty()) return false;
    std::snprintf(path, size, "%s", MediaLoadTest::chosenPath.c_str());
    return true;
}

const HostDialogHooksRecord kFakeDialogs = {
    [](const char*, const char*, const char*, char* path, size_t size) { return FakeChoose(path, size); },
    [](const char*, const char*, const char*, const char*, char* path, size_t size) {
        return FakeChoose(path, size);
    },
    nullptr,
    [](const char* caption, const char* text) {
        MediaLoadTest::boxes.push_back({caption, text});
    },
    [](const char*, const char* const*, int, int) { return MediaLoadTest::chosenOption; },
};

} // namespace

void MediaLoadTest::SetUp() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    folder_ = testing::TempDir() + "talo_media_" + std::to_string(getpid()) + "_" + name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    boxes.clear();
    messages.clear();
    chosenPath.clear();
    chosenOption = -1;
    HostDialogs = kFakeDialogs;
    HostMessages.Show = [](const char* text) { MediaLoadTest::messages.push_back(text); };
    std::snprintf(SRMFiles, sizeof SRMFiles, "%s", folder_.c_str());
    std::snprintf(PatchFiles, sizeof PatchFiles, "%s", folder_.c_str());
    std::snprintf(SxMFiles, sizeof SxMFiles, "%s", folder_.c_str());
    std::snprintf(BRMFiles, sizeof BRMFiles, "%s", folder_.c_str());
    CountryOrder = 0;
    CountryAutoDetect = 0;
    AutoChecksums = 0;
    RomLoadHostHooks = {nullptr, nullptr, nullptr};
    SramInit();
    CurrentMachine = MachineKind::Genesis;
    ASSERT_EQ(GenPowerUp(0, 2, 0), 1);
}

void MediaLoadTest::TearDown() {
    GenFreeMemories();
    CurrentMachine = MachineKind::None;
    HostDialogs = {nullptr, nullptr, nullptr, nullptr, nullptr};
    HostMessages.Show = nullptr;
    std::filesystem::remove_all(folder_);
}

std::string MediaLoadTest::Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes MediaLoadTest::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

bool MediaLoadTest::Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

void MediaLoadTest::LoadGenesis(const std::string& path) {
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path.c_str());
    RomLoadGenesis();
}

Bytes MakeGenesisImage(size_t size, uint32_t seed, const char* name, const char* region) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 7;
    for (auto& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 16);
    }
    if (size >= 0x200) {
        std::memset(b.data() + 0x150, ' ', 48);
        std::memcpy(b.data() + 0x150, name, std::strlen(name));
        std::memset(b.data() + 0x1F0, ' ', 3);
        std::memcpy(b.data() + 0x1F0, region, std::strlen(region));
        b[0x1A4] = 0;
        b[0x1A5] = b[0x1A6] = b[0x1A7] = 0xFF; // the whole window is summed
    }
    return b;
}

Bytes Interleave(const Bytes& raw) {
    Bytes out(512 + raw.size(), 0);
    for (size_t block = 0; block < raw.size(); block += 16384) {
        for (size_t i = 0; i < 8192; ++i) {
            out[512 + block + 8192 + i] = raw[block + 2 * i];
            out[512 + block + i] = raw[block + 2 * i + 1];
        }
    }
    return out;
}
