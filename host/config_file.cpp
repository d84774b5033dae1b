#include "host/config_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "common/host_dialogs.h"
#include "common/regular_file.h"
#include "host/input.h"
#include "host/settings.h"
#include "media/whole_file.h"

namespace {

constexpr int kPath = kConfigPathType;
constexpr int kDriveText = kConfigStringBase + kCdDriveTextSize;
constexpr char kPathSeparator = '/';

} // namespace

const ConfigEntry ConfigTable[kConfigEntryCount] = {
    {"SMS/GG Specific", nullptr, kConfigBanner, 0},
    {"LastSMSROM", LastSMSROM, kPath, 1},
    {"LastGGROM", LastGGROM, kPath, 1},
    {"SMSUSABIOS", SMSUSABIOS, kPath, 1},
    {"SMSJAPBIOS", SMSJAPBIOS, kPath, 1},
    {"SMSEURBIOS", SMSEURBIOS, kPath, 1},
    {"GGBIOS", GGBIOS, kPath, 1},
    {"SxMFiles", SxMFiles, kPath, 1},
    {"SMSStateFiles", SMSStateFiles, kPath, 1},
    {"SMSSpriteLimitDisable", &SMSSpriteLimitDisable, 1, 1},
    {"YM2413Disable", &SmsFmUnitState, 1, 1},
    {"SMSBIOSDisable", &SMSBIOSDisable, 1, 1},
    {"TotallyPointlessMode", &TotallyPointlessMode, 1, 1},
    {"Genesis Specific", nullptr, kConfigBanner, 0},
    {"LastGenesisROM", LastGenesisROM, kPath, 1},
    {"SRMFiles", SRMFiles, kPath, 1},
    {"StateFiles", StateFiles, kPath, 1},
    {"PatchFiles", PatchFiles, kPath, 1},
    {"GenesisBIOS", GenesisBIOS, kPath, 1},
    {"AutoChecksums", &AutoChecksums, 1, 1},
    {"Sega CD Specific", nullptr, kConfigBanner, 0},
    {"LastSegaCDImage", LastSegaCDImage, kPath, 1},
    {"SCDUSABIOS", SCDUSABIOS, kPath, 1},
    {"SCDJAPBIOS", SCDJAPBIOS, kPath, 1},
    {"SCDEURBIOS", SCDEURBIOS, kPath, 1},
    {"DefaultDrive", DefaultDrive, kDriveText, 1},
    {"CDReadAhead", &CDReadAhead, 1, 4},
    {"BRMFiles", BRMFiles, kPath, 1},
    {"BRMPerGame", &BRMPerGame, 1, 1},
    {"LEDEnabled", &LEDEnabled, 1, 1},
    {"General Settings", nullptr, kConfigBanner, 0},
    {"WAVFilesPath", WAVFilesPath, kPath, 1},
    {"VGMFilesPath", VGMFilesPath, kPath, 1},
    {"CurrentCountry", &CurrentCountry, 1, 1},
    {"CountryAutoDetect", &CountryAutoDetect, 1, 1},
    {"CountryOrder", &CountryOrder, 1, 1},
    {"CurrentWaveFormat", &CurrentWaveFormat, 1, 1},
    {"SoundOverdrive", &SoundOverdrive, 1, 1},
    {"SoundSuperHQ", &SoundSuperHQ, 1, 1},
    {"CurrentRenderMode", &CurrentRenderMode, 1, 1},
    {"FullScreen", &FullScreen, 1, 1},
    {"VSyncEnabled", &VSyncEnabled, 1, 1},
    {"Player1Keys", Player1Keys, kPadKeyBytes, 1},
    {"Player2Keys", Player2Keys, kPadKeyBytes, 1},
    {"Player1Buttons", Player1Buttons, kPadButtonBytes, 1},
    {"Player2Buttons", Player2Buttons, kPadButtonBytes, 1},
    {"Joystick1Type", &Joystick1Type, 1, 1},
    {"Joystick2Type", &Joystick2Type, 1, 1},
    {"Joystick1Using", &Joystick1Using, 1, 1},
    {"Joystick2Using", &Joystick2Using, 1, 1},
    {"FPSEnabled", &FPSEnabled, 1, 1},
    {"AlternateTiming", &AlternateTiming, 1, 1},
};

void ConfigStoreText(char* setting, int size, const char* text) {
    if (size <= 0) return;
    const size_t whole = std::strlen(text);
    size_t length = std::min(whole, static_cast<size_t>(size - 1));
    // A cut text never ends inside a UTF-8 character.
    if (length < whole)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memmove(setting, text, length);
    setting[length] = '\0';
}

namespace {

// The directory current at start-up ("." when the platform cannot give it).
std::string CurrentDirectory() {
    std::string directory(4096, '\0');
    if (!getcwd(directory.data(), directory.size())) return ".";
    directory.resize(std::strlen(directory.c_str()));
    return directory;
}

// folder + separator + name; the root folder already ends in the separator.
std::string JoinPath(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == kPathSeparator) return folder + name;
    return folder + kPathSeparator + name;
}

void StorePath(char* setting, const std::string& text) {
    ConfigStoreText(setting, kSettingPathSize, text.c_str());
}

const ConfigEntry* FindEntry(const std::string& key) {
    if (key.size() >= sizeof ConfigTable[0].Key) return nullptr;
    for (const ConfigEntry& entry : ConfigTable)
        if (entry.Type != kConfigBanner && strcasecmp(entry.Key, key.c_str()) == 0) return &entry;
    return nullptr;
}

// Stores byte element index of a byte-array row.
void StoreElement(const ConfigEntry& entry, int index, uint8_t value) {
    if (entry.VariableSize == 4) {
        uint32_t* wide = static_cast<uint32_t*>(entry.Variable);
        *wide = (*wide & ~0xFFu) | value;
        return;
    }
    static_cast<uint8_t*>(entry.Variable)[index] = value;
}

uint8_t LoadElement(const ConfigEntry& entry, int index) {
    if (entry.VariableSize == 4) return static_cast<uint8_t>(*static_cast<const uint32_t*>(entry.Variable));
    const uint8_t value = static_cast<const uint8_t*>(entry.Variable)[index];
    // The file records only the user's switch of the FM unit byte.
    return entry.Variable == &SmsFmUnitState ? static_cast<uint8_t>(value & 1) : value;
}

// A list of unsigned decimals, each followed by one separator character. Each element keeps the low 8
// bits of its number, computed digit by digit so that no number overflows.
void ParseByteList(const ConfigEntry& entry, const std::string& value) {
    size_t position = 0;
    int stored = 0;
    while (position < value.size() && stored < entry.Type) {
        uint8_t number = 0;
        while (position < value.size() && value[position] >= '0' && value[position] <= '9') {
            number = static_cast<uint8_t>(number * 10 + (value[position] - '0'));
            ++position;
        }
        StoreElement(entry, stored++, number);
        ++position; // the separator
    }
}

void ApplyLine(std::string line) {
    // A line ends at its first line feed or form feed; a line written with CR LF loses its CR.
    const size_t end = line.find_first_of("\n\f");
    if (end != std::string::npos) line.resize(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') return;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const ConfigEntry* entry = FindEntry(line.substr(0, equals));
    if (!entry) return;
    const std::string value = line.substr(equals + 1);
    if (entry->Type > kConfigStringBase)
        ConfigStoreText(static_cast<char*>(entry->Variable), entry->Type - kConfigStringBase, value.c_str());
    else
        ParseByteList(*entry, value);
}

// Reads one whole line, however long, with its line feed; false at the end of the file.
bool ReadLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

// What the program can use of each numeric setting; a value read beyond it is brought back into it.
enum class ClampRule : uint8_t {
    Switch, // tested for nonzero and toggled through bit 0: any nonzero value becomes 1
    Bit0,   // only bit 0 means anything
    UpTo,   // 0 to Limit: a larger value becomes Limit
    Button, // a joystick button 0 to Limit, or kPadButtonFromKey; anything else reads from the key
};
struct SettingClamp {
    uint8_t* Variable;
    int Count; // the setting's bytes
    ClampRule Rule;
    uint8_t Limit;
};
constexpr uint8_t kPadButtonFromKey = 0x80;
// YM2413Disable holds the machine's whole FM unit byte, of which the file keeps bit 0 and the machine
// owns the rest; CDReadAhead and DefaultDrive are validated apart. Every byte of the pad keys is a scan
// code that the keyboard state holds.
const SettingClamp kSettingClamps[] = {
    {&SMSSpriteLimitDisable, 1, ClampRule::Switch, 1},
    {&SMSBIOSDisable, 1, ClampRule::Switch, 1},
    {&TotallyPointlessMode, 1, ClampRule::Switch, 1},
    {&AutoChecksums, 1, ClampRule::Switch, 1},
    {&BRMPerGame, 1, ClampRule::Switch, 1},
    {&LEDEnabled, 1, ClampRule::Switch, 1},
    {&CurrentCountry, 1, ClampRule::UpTo, 2},
    {&CountryAutoDetect, 1, ClampRule::Switch, 1},
    {&CountryOrder, 1, ClampRule::UpTo, 5},
    {&CurrentWaveFormat, 1, ClampRule::UpTo, 2}, // the sound output indexes its formats by it
    {&SoundOverdrive, 1, ClampRule::Bit0, 1},
    {&SoundSuperHQ, 1, ClampRule::Switch, 1},
    {&CurrentRenderMode, 1, ClampRule::UpTo, 3},
    {&FullScreen, 1, ClampRule::Switch, 1},
    {&VSyncEnabled, 1, ClampRule::Switch, 1},
    {Player1Buttons, kPadButtonBytes, ClampRule::Button, kJoystickButtons - 1},
    {Player2Buttons, kPadButtonBytes, ClampRule::Button, kJoystickButtons - 1},
    {&Joystick1Type, 1, ClampRule::UpTo, 2},
    {&Joystick2Type, 1, ClampRule::UpTo, 2},
    {&Joystick1Using, 1, ClampRule::UpTo, kMaxJoysticks},
    {&Joystick2Using, 1, ClampRule::UpTo, kMaxJoysticks},
    {&FPSEnabled, 1, ClampRule::Bit0, 1},
    {&AlternateTiming, 1, ClampRule::Switch, 1}, // the main loop knows only 0 and 1
};

uint8_t ClampSetting(const SettingClamp& clamp, uint8_t value) {
    switch (clamp.Rule) {
    case ClampRule::Switch: return value != 0;
    case ClampRule::Bit0: return value & 1;
    case ClampRule::UpTo: return std::min(value, clamp.Limit);
    case ClampRule::Button: return value <= clamp.Limit ? value : kPadButtonFromKey;
    }
    return value;
}

void ValidateAfterLoad() {
    // Only drives the scan found (and the no-drive entry) can be chosen.
    bool known = false;
    const uint32_t count = std::min<uint32_t>(std::max<uint32_t>(AspiDriveCount, 1), kCdDriveListEntries);
    for (uint32_t i = 0; i < count && !known; ++i)
        known = strcasecmp(DefaultDrive, AspiDriveList[i]) == 0;
    if (!known) ConfigStoreText(DefaultDrive, kCdDriveTextSize, AspiDriveList[0]);

    if (CDReadAhead == 0)
        CDReadAhead = 1;
    else if (CDReadAhead == 3)
        CDReadAhead = 4;
    else if (CDReadAhead > 4)
        CDReadAhead = 8;

    for (const SettingClamp& clamp : kSettingClamps)
        for (int i = 0; i < clamp.Count; ++i)
            clamp.Variable[i] = ClampSetting(clamp, clamp.Variable[i]);
    if (FrameRate != 50 && FrameRate != 60) FrameRate = 60;
}

bool WriteText(WholeFileSaveRecord& save, const std::string& text) {
    return WholeFileAppend(save, text.data(), text.size());
}

std::string EntryText(const ConfigEntry& entry) {
    if (entry.Type == kConfigBanner)
        return std::string("\n;---------------------------------\n; ") + entry.Key +
               "\n;---------------------------------\n";
    std::string text = std::string(entry.Key) + "=";
    if (entry.Type > kConfigStringBase) {
        std::string value(static_cast<const char*>(entry.Variable));
        // A line break cannot stand in a value: the reader would take the rest as a line of its own.
        const size_t cut = value.find_first_of("\r\n\f");
        if (cut != std::string::npos) value.resize(cut);
        return text + value;
    }
    for (int i = 0; i < entry.Type; ++i) {
        if (i) text += ',';
        text += std::to_string(LoadElement(entry, i));
    }
    return text;
}

} // namespace

void ConfigSetDefaults() {
    const std::string directory = CurrentDirectory();
    ConfigStoreText(ConfigPath, kConfigPathSize, JoinPath(directory, "Talo.ini").c_str());
    const std::string anyFile = JoinPath(directory, "*");

    StorePath(LastSMSROM, anyFile);
    StorePath(LastGGROM, anyFile);
    SMSUSABIOS[0] = SMSJAPBIOS[0] = SMSEURBIOS[0] = GGBIOS[0] = '\0';
    StorePath(SxMFiles, directory);
    StorePath(SMSStateFiles, directory);
    SMSSpriteLimitDisable = 0;
    SmsFmUnitState = 0;
    SMSBIOSDisable = 0;
    TotallyPointlessMode = 0;

    StorePath(LastGenesisROM, anyFile);
    StorePath(SRMFiles, directory);
    StorePath(StateFiles, directory);
    StorePath(PatchFiles, directory);
    GenesisBIOS[0] = '\0';
    AutoChecksums = 0;

    StorePath(LastSegaCDImage, anyFile);
    // No BIOS image is configured until the user chooses one (there is no common place for them here).
    SCDUSABIOS[0] = SCDJAPBIOS[0] = SCDEURBIOS[0] = '\0';
    ConfigStoreText(DefaultDrive, kCdDriveTextSize, "X:X:X None");
    CDReadAhead = 4;
    StorePath(BRMFiles, directory);
    BRMPerGame = 1;
    LEDEnabled = 1;

    StorePath(WAVFilesPath, JoinPath(directory, "*.wav"));
    StorePath(VGMFilesPath, JoinPath(directory, "*.vgm"));
    CurrentCountry = 0;
    CountryAutoDetect = 0;
    CountryOrder = 0;
    CurrentWaveFormat = 1;
    SoundOverdrive = 0;
    SoundSuperHQ = 0;
    CurrentRenderMode = 1;
    FullScreen = 0;
    VSyncEnabled = 0;
    static const uint8_t kKeys1[kPadKeyBytes] = {200, 208, 203, 205, 30, 31, 32, 28,
                                                 44,  45,  46,  47,  0,  0,  0,  0};
    static const uint8_t kKeys2[kPadKeyBytes] = {72, 80, 75, 77, 36, 37, 38, 157, 49, 50, 51, 52, 0, 0, 0, 0};
    static const uint8_t kButtons[kPadButtonBytes] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::memcpy(Player1Keys, kKeys1, sizeof Player1Keys);
    std::memcpy(Player2Keys, kKeys2, sizeof Player2Keys);
    std::memcpy(Player1Buttons, kButtons, sizeof Player1Buttons);
    std::memcpy(Player2Buttons, kButtons, sizeof Player2Buttons);
    Joystick1Type = 1;
    Joystick2Type = 1;
    Joystick1Using = 0;
    Joystick2Using = 0;
    FPSEnabled = 1;
    AlternateTiming = 0;

    SramDisabled = 0;
}

void ConfigLoad() {
    FILE* file = RegularFileOpen(ConfigPath);
    if (file) {
        std::string line;
        while (ReadLine(file, line))
            ApplyLine(line);
        std::fclose(file);
    }
    ValidateAfterLoad();
}

void ConfigSave() {
    WholeFileSaveRecord save;
    if (WholeFileBegin(save, ConfigPath)) {
        WriteText(save, "\n;---------------------------------\n; Talo Configuration File\n"
                        ";---------------------------------\n\n");
        for (const ConfigEntry& entry : ConfigTable)
            WriteText(save, EntryText(entry) + "\n");
        if (WholeFileCommit(save)) return;
    }
    char text[kConfigPathSize + 100];
    std::snprintf(text, sizeof text, "The settings cannot be written to %s. The old file is kept.",
                  ConfigPath);
    HostMessageBox("ERROR Saving Settings", text);
}
