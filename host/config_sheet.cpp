/*
 * Moves settings between the program's global variables and ConfigPageControls, guided by the
 * constant tables that say which variable stands behind each field. Open fills the controls and
 * Apply stores them. The SMS, Genesis and Sega CD pages share TextPageProc, the Sega CD page
 * handling its two choices first. Browsing and capturing do not wait for Apply: a chosen path goes
 * straight into its setting, and a capture first stores the row's type and device.
 * ConfigShowPropertySheet therefore records the pad bindings before the sheet appears and puts
 * them back unless it ends with OK; paths have no such record.
 */
#include "host/config_sheet.h"

#include <cstdio>
#include <cstring>

#include "common/host_dialogs.h"
#include "common/shared_state.h"
#include "host/config_file.h"
#include "host/input.h"
#include "host/input_capture.h"
#include "host/settings.h"
#include "media/battery_ram_files.h"

// Show is null until it is filled in; ConfigShowPropertySheet then gives 0, the same as a
// cancelled sheet.
ConfigSheetHooks ConfigSheet = {};

namespace {

using Chooser = ConfigChooserKind;

// A row's position is its control number: row i is shown in controls.Texts[i] and named by the
// Browse and Edit events. This table already fills kConfigMaxTexts, so a seventh row needs that
// constant raised too.
const ConfigTextField kSmsTexts[] = {
    {"USA BIOS", SMSUSABIOS, Chooser::File, "Load SMS USA BIOS", "SMS USA BIOS", "*.sms"},
    {"JAP BIOS", SMSJAPBIOS, Chooser::File, "Load SMS JAP BIOS", "SMS JAP BIOS", "*.sms"},
    {"EUR BIOS", SMSEURBIOS, Chooser::File, "Load SMS EUR BIOS", "SMS EUR BIOS", "*.sms"},
    {"GG BIOS", GGBIOS, Chooser::File, "Load GG BIOS", "GG BIOS", "*.gg"},
    {"SxM Files", SxMFiles, Chooser::Folder, "Select SxM File Folder", "S?M Files", "*.s?m"},
    {"State Files", SMSStateFiles, Chooser::Folder, "Select State File Folder", "SS? Files", "*.ss?"},
};
// The FM unit has its own kind because its byte also holds bits that belong to the game; a plain
// flag would overwrite them with 0 or 1.
const ConfigCheckField kSmsChecks[] = {
    {"Blank border lines", &TotallyPointlessMode, ConfigCheckKind::Flag},
    {"Disable sprite limit", &SMSSpriteLimitDisable, ConfigCheckKind::Flag},
    {"Disable FM unit (YM2413)", &SmsFmUnitState, ConfigCheckKind::FmUnit},
    {"Disable BIOS", &SMSBIOSDisable, ConfigCheckKind::Flag},
};
const ConfigTextField kGenesisTexts[] = {
    {"SRM Files", SRMFiles, Chooser::Folder, "Select SRM File Folder", "SRM Files", "*.srm"},
    {"State Files", StateFiles, Chooser::Folder, "Select State File Folder", "GS? Files", "*.gs?"},
    {"Patch Files", PatchFiles, Chooser::Folder, "Select Patch File Folder", "PAT Files", "*.pat"},
    {"Genesis BIOS", GenesisBIOS, Chooser::File, "Load Genesis Security BIOS", "Genesis BIOS", "*.bin"},
};
const ConfigCheckField kGenesisChecks[] = {
    {"Fix header checksums", &AutoChecksums, ConfigCheckKind::Flag},
    {"Disable save memory", &SramDisabled, ConfigCheckKind::Flag},
};
const ConfigTextField kSegaCdTexts[] = {
    {"USA BIOS", SCDUSABIOS, Chooser::File, "Load SegaCD USA BIOS", "SegaCD USA BIOS", "*.bin"},
    {"JAP BIOS", SCDJAPBIOS, Chooser::File, "Load MegaCD JAP BIOS", "MegaCD JAP BIOS", "*.bin"},
    {"EUR BIOS", SCDEURBIOS, Chooser::File, "Load MegaCD EUR BIOS", "MegaCD EUR BIOS", "*.bin"},
    {"BRM Files", BRMFiles, Chooser::Folder, "Select BRM File Folder", "BRM Files", "*.brm"},
};

// These index ConfigPageLayouts, so they must follow the order of its rows.
constexpr int kSmsPage = 0;
constexpr int kGenesisPage = 1;
constexpr int kSegaCdPage = 2;

// Runs parallel to ConfigReadAheadLabels: position 2 is labelled "4x" and stands for a count of 4.
constexpr uint32_t kReadAheadCounts[kConfigReadAheadChoices] = {1, 2, 4, 8};
// Positions of "Port 1" and "Port 2" in ConfigPortLabels. The rows between and after them are
// never stored.
constexpr int kPort1Row = 0;
constexpr int kPort2Row = 4;

void ShowTexts(const ConfigPageLayout& page, ConfigPageControls& controls) {
    for (int i = 0; i < page.TextCount; ++i)
        ConfigStoreText(controls.Texts[i], kSettingPathSize, page.Texts[i].Setting);
}

// Stores each field, edited or not. That is harmless to a path just browsed for, because Browse
// also copies it into the control.
void StoreTexts(const ConfigPageLayout& page, const ConfigPageControls& controls) {
    for (int i = 0; i < page.TextCount; ++i)
        ConfigStoreText(page.Texts[i].Setting, kSettingPathSize, controls.Texts[i]);
}

void ShowChecks(const ConfigPageLayout& page, ConfigPageControls& controls) {
    for (int i = 0; i < page.CheckCount; ++i) {
        // A flag is ticked for exactly 1, so a flag holding 2 shows unticked and the next Apply
        // makes it 0. The FM unit looks at bit 0 alone: 0x05 is ticked, 0x04 is not.
        const ConfigCheckField& check = page.Checks[i];
        controls.Checks[i] =
            check.Kind == ConfigCheckKind::FmUnit ? (*check.Setting & 1) != 0 : *check.Setting == 1;
    }
}

void StoreChecks(const ConfigPageLayout& page, const ConfigPageControls& controls) {
    for (int i = 0; i < page.CheckCount; ++i) {
        const ConfigCheckField& check = page.Checks[i];
        // Example: a byte of 0xF4 with the box ticked becomes (0xF4 & 0x0E) | 1 = 0x05; unticked
        // it becomes 0x04.
        if (check.Kind == ConfigCheckKind::FmUnit)
            // The game's bits 1-3 stay; the user's switch is bit 0; the rest is cleared.
            *check.Setting = static_cast<uint8_t>((*check.Setting & 0x0E) | (controls.Checks[i] ? 1 : 0));
        else
            *check.Setting = controls.Checks[i] ? 1 : 0;
    }
}

// The chooser writes the setting itself, and the control is then refreshed from it. A control
// number outside the page's text fields is refused before it can index the table.
bool Browse(const ConfigPageLayout& page, int control, ConfigPageControls& controls) {
    if (control < 0 || control >= page.TextCount) return false;
    const ConfigTextField& field = page.Texts[control];
    const int chosen = field.Chooser == Chooser::File
                           ? ConfigChooseFile(field.Title, field.FilterName, field.Pattern, field.Setting)
                           : ConfigChooseFolder(field.Title, field.Setting);
    if (!chosen) return false;
    // The chosen path is the setting's value at once, whatever the sheet's ending.
    ConfigStoreText(controls.Texts[control], kSettingPathSize, field.Setting);
    return true;
}

// The events that pages with text fields and check boxes share.
bool TextPageProc(int pageIndex, ConfigPageEvent event, int control, ConfigPageControls& controls) {
    const ConfigPageLayout& page = ConfigPageLayouts[pageIndex];
    switch (event) {
    case ConfigPageEvent::Open:
        ShowTexts(page, controls);
        ShowChecks(page, controls);
        return false;
    case ConfigPageEvent::Apply:
        StoreTexts(page, controls);
        StoreChecks(page, controls);
        return false;
    case ConfigPageEvent::Browse: return Browse(page, control, controls);
    // Typing only marks the sheet changed; the text stays in the controls until Apply.
    case ConfigPageEvent::Edit: return control >= 0 && control < page.TextCount;
    case ConfigPageEvent::Check: return control >= 0 && control < page.CheckCount;
    default: return false;
    }
}

// A position differs from the device number once a joystick has been skipped, hence the search. A
// device that is not in the list gives -1, and StorePort then leaves the setting alone, so a
// choice of an absent joystick survives Apply.
int DevicePosition(const ConfigDeviceList& list, uint8_t usingValue) {
    for (int position = 0; position < list.Count; ++position)
        if (list.Devices[position] == usingValue) return position;
    return -1;
}

// Types 0 to 2 are also the positions in ConfigTypeLabels. Any other value shows nothing selected
// and is kept by StorePort.
int TypePosition(uint8_t type) {
    return type <= 2 ? type : -1;
}

// The pads' bindings as OK or Apply left them last (or as the sheet opened): Cancel goes back to them,
// also over keys and buttons captured and devices chosen since.
struct ConfigBindingsRecord {
    // The first index is the port: 0 for port 1, 1 for port 2.
    uint8_t Keys[2][kPadKeyBytes];
    uint8_t Buttons[2][kPadButtonBytes];
    uint8_t Types[2];
    uint8_t Using[2];
};
ConfigBindingsRecord ConfigKeptBindings;

// Must cover the same variables as RestoreBindings; a binding added to only one of them would not
// be undone by Cancel, or would be restored from an unset record.
void KeepBindings() {
    ConfigBindingsRecord& kept = ConfigKeptBindings;
    std::memcpy(kept.Keys[0], Player1Keys, kPadKeyBytes);
    std::memcpy(kept.Keys[1], Player2Keys, kPadKeyBytes);
    std::memcpy(kept.Buttons[0], Player1Buttons, kPadButtonBytes);
    std::memcpy(kept.Buttons[1], Player2Buttons, kPadButtonBytes);
    kept.Types[0] = Joystick1Type;
    kept.Types[1] = Joystick2Type;
    kept.Using[0] = Joystick1Using;
    kept.Using[1] = Joystick2Using;
}

void RestoreBindings() {
    const ConfigBindingsRecord& kept = ConfigKeptBindings;
    std::memcpy(Player1Keys, kept.Keys[0], kPadKeyBytes);
    std::memcpy(Player2Keys, kept.Keys[1], kPadKeyBytes);
    std::memcpy(Player1Buttons, kept.Buttons[0], kPadButtonBytes);
    std::memcpy(Player2Buttons, kept.Buttons[1], kPadButtonBytes);
    Joystick1Type = kept.Types[0];
    Joystick2Type = kept.Types[1];
    Joystick1Using = kept.Using[0];
    Joystick2Using = kept.Using[1];
}

// A port row's selections into its settings; a list with nothing selected leaves its setting alone.
void StorePort(int row, const ConfigPageControls& controls) {
    // Any row but kPort1Row counts as port 2, so callers pass only the two enabled rows.
    const bool port1 = row == kPort1Row;
    ConfigDeviceList list;
    // The list is built again to turn the selected position into a device number. The position
    // means the same device only while InputDevice is as it was when the page opened.
    ConfigListDevices(list);
    const int type = controls.Types[row];
    if (type >= 0 && type <= 2) (port1 ? Joystick1Type : Joystick2Type) = static_cast<uint8_t>(type);
    const int device = controls.Devices[row];
    // Example: if joystick 1 has no axes and joystick 2 has, position 1 holds device 2, and 2 is
    // stored.
    if (device >= 0 && device < list.Count) (port1 ? Joystick1Using : Joystick2Using) = list.Devices[device];
}

} // namespace

const char* const ConfigReadAheadLabels[kConfigReadAheadChoices] = {"1x", "2x", "4x", "8x"};
// The positions run opposite to the setting: position 0 goes with BRMPerGame 1, and position 1
// with 0.
const char* const ConfigNamingLabels[2] = {"Per Game", "Per BIOS"};
const char* const ConfigPortLabels[kConfigPortRows] = {"Port 1", "Port 1b", "Port 1c", "Port 1d",
                                                       "Port 2", "Port 2b", "Port 2c", "Port 2d"};
const char* const ConfigMultitapNote = "Multitap ports are not emulated";
const char* const ConfigTypeLabels[3] = {"None", "3 Button Pad", "6 Button Pad"};

// The counts are written by hand and must match the tables. They also must not exceed
// kConfigMaxTexts and kConfigMaxChecks, since the same index runs through the arrays in
// ConfigPageControls. A count of 0 keeps a null table from being read.
const ConfigPageLayout ConfigPageLayouts[kConfigPageCount] = {
    {"SMS/GG", 6, kSmsTexts, 4, kSmsChecks},
    {"Genesis", 4, kGenesisTexts, 2, kGenesisChecks},
    {"Sega CD", 4, kSegaCdTexts, 0, nullptr},
    {"Controllers", 0, nullptr, 0, nullptr},
};

bool ConfigSmsPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls) {
    return TextPageProc(kSmsPage, event, control, controls);
}

bool ConfigGenesisPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls) {
    return TextPageProc(kGenesisPage, event, control, controls);
}

// Open and Apply deal with the two choices and then go on to TextPageProc, which handles the same
// event for the path fields; returning early would leave those unfilled or unstored.
bool ConfigSegaCdPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls) {
    switch (event) {
    case ConfigPageEvent::Open:
        // Stays -1 when CDReadAhead matches none of the four counts.
        controls.ReadAhead = -1;
        for (int i = 0; i < kConfigReadAheadChoices; ++i)
            if (CDReadAhead == kReadAheadCounts[i]) controls.ReadAhead = i;
        controls.Naming = BRMPerGame == 1 ? 0 : BRMPerGame == 0 ? 1 : -1;
        break;
    case ConfigPageEvent::Apply:
        // The first three choices store their count; any other state stores 8.
        CDReadAhead =
            controls.ReadAhead >= 0 && controls.ReadAhead < 3 ? kReadAheadCounts[controls.ReadAhead] : 8;
        // Only "Per Game" stores 1; "Per BIOS" and no selection both store 0.
        BRMPerGame = controls.Naming == 0 ? 1 : 0;
        break;
    case ConfigPageEvent::Choice: return true;
    default: break;
    }
    return TextPageProc(kSegaCdPage, event, control, controls);
}

bool ConfigControllersPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls) {
    switch (event) {
    case ConfigPageEvent::Open: {
        ConfigDeviceList list;
        ConfigListDevices(list);
        // Clears all eight rows first, so the multitap rows remain without a selection.
        for (int row = 0; row < kConfigPortRows; ++row)
            controls.Types[row] = controls.Devices[row] = -1;
        controls.Types[kPort1Row] = TypePosition(Joystick1Type);
        controls.Types[kPort2Row] = TypePosition(Joystick2Type);
        controls.Devices[kPort1Row] = DevicePosition(list, Joystick1Using);
        controls.Devices[kPort2Row] = DevicePosition(list, Joystick2Using);
        return false;
    }
    case ConfigPageEvent::Apply:
        StorePort(kPort1Row, controls);
        StorePort(kPort2Row, controls);
        // Comes after both ports are stored, so that a later Cancel returns to the values just
        // applied and not to the earlier ones.
        KeepBindings();
        return false;
    case ConfigPageEvent::Select: return true;
    case ConfigPageEvent::Capture: {
        if (control != kPort1Row && control != kPort2Row) return false;
        // The row's selections are taken at once, then its keys or buttons.
        StorePort(control, controls);
        const int port = control == kPort1Row ? 0 : 1;
        // Tests the device StorePort has just stored. Keyboard (0), or a joystick number above
        // those opened, gives 0 and leads to key capture; an opened joystick leads to button
        // capture.
        if (InputJoystickOfPad(port == 0 ? Joystick1Using : Joystick2Using) != 0)
            InputCaptureButtons(port);
        else
            InputCaptureKeys(port);
        return false;
    }
    default: return false;
    }
}

// Same order as ConfigPageLayouts, since both are indexed by page number.
const ConfigPageProcedure ConfigPageProcs[kConfigPageCount] = {
    ConfigSmsPageProc, ConfigGenesisPageProc, ConfigSegaCdPageProc, ConfigControllersPageProc};

void ConfigListDevices(ConfigDeviceList& list) {
    list = {};
    list.Devices[0] = 0;
    std::snprintf(list.Names[0], sizeof list.Names[0], "Keyboard");
    list.Count = 1;
    // Device numbers start at 1 because 0 is the keyboard, while JoystickAxisCount starts at 0.
    for (int device = 1; device <= InputDevice.JoystickCount && device <= kMaxJoysticks; ++device) {
        // Skipping leaves no gap in positions but keeps the numbers: axis counts 2, 0, 2 give
        // Keyboard, Joystick 1, Joystick 3 at positions 0, 1, 2.
        if (InputDevice.JoystickAxisCount[device - 1] == 0) continue;
        list.Devices[list.Count] = static_cast<uint8_t>(device);
        std::snprintf(list.Names[list.Count], sizeof list.Names[0], "Joystick %d", device);
        ++list.Count;
    }
}

int ConfigChooseFile(const char* title, const char* filterName, const char* pattern, char* setting) {
    return HostChooseOpenFile(title, filterName, pattern, setting, kSettingPathSize) ? 1 : 0;
}

int ConfigChooseFolder(const char* title, char* setting) {
    char folder[kSettingPathSize];
    // The chooser works on a copy, so the setting is unchanged when it is cancelled.
    ConfigStoreText(folder, kSettingPathSize, setting);
    if (!HostChooseFolder(title, folder, sizeof folder)) return 0;
    // A folder keeps no separator at its end, except the root folder, which is one.
    size_t length = std::strlen(folder);
    // "/roms//" becomes "/roms", and "/" stays. The length test also keeps an empty text from
    // being indexed before its start.
    while (length > 1 && folder[length - 1] == '/')
        folder[--length] = '\0';
    ConfigStoreText(setting, kSettingPathSize, folder);
    return 1;
}

int ConfigShowPropertySheet() {
    SramSave();
    KeepBindings();
    const int result = ConfigSheet.Show ? ConfigSheet.Show() : 0;
    // By now an Apply may have renewed the record, so this undoes only what came after it.
    if (result != kConfigSheetOk) RestoreBindings();
    return result;
}
