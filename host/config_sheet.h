// host/config_sheet.h: the configuration property sheet "Talo Configuration" and its four pages. The
// pages are plain code over ConfigPageControls, the values their controls show; the Qt layer builds the
// widgets from ConfigPageLayouts, copies the values to and from them and sends the page procedures
// their events.
#pragma once
#include <cstdint>

#include "common/settings_shared.h"

enum class ConfigChooserKind : uint8_t { File, Folder };

// A path field with its browse button.
struct ConfigTextField {
    const char* Label;
    char* Setting; // kSettingPathSize bytes
    ConfigChooserKind Chooser;
    const char* Title;
    const char* FilterName; // file choosers only
    const char* Pattern;
};

enum class ConfigCheckKind : uint8_t {
    Flag,   // ticked when the setting is 1; stores 1 or 0
    FmUnit, // bit 0 of the FM unit byte
};
struct ConfigCheckField {
    const char* Label;
    uint8_t* Setting;
    ConfigCheckKind Kind;
};

constexpr int kConfigPageCount = 4;
constexpr int kConfigMaxTexts = 6;
constexpr int kConfigMaxChecks = 4;
constexpr int kConfigPortRows = 8; // ports 1, 1b, 1c, 1d, 2, 2b, 2c, 2d; only 1 and 2 are enabled
constexpr int kConfigReadAheadChoices = 4;

struct ConfigPageLayout {
    const char* Title;
    int TextCount;
    const ConfigTextField* Texts;
    int CheckCount;
    const ConfigCheckField* Checks;
};
// Master System and Game Gear, Genesis, Sega CD, controllers (the last has no text fields).
extern const ConfigPageLayout ConfigPageLayouts[kConfigPageCount];

extern const char* const ConfigReadAheadLabels[kConfigReadAheadChoices]; // "1x" ... "8x"
extern const char* const ConfigNamingLabels[2];                          // per game, per BIOS
extern const char* const ConfigPortLabels[kConfigPortRows];
// Why the rows of ports 1b-1d and 2b-2d are disabled.
extern const char* const ConfigMultitapNote;
extern const char* const ConfigTypeLabels[3]; // "None", "3 Button Pad", "6 Button Pad"

// What a page's controls show. List and choice positions are -1 when nothing is selected.
struct ConfigPageControls {
    char Texts[kConfigMaxTexts][kSettingPathSize];
    bool Checks[kConfigMaxChecks];
    int ReadAhead; // Sega CD page: 0-3 for 1x, 2x, 4x, 8x
    int Naming;    // Sega CD page: 0 per game, 1 per BIOS
    int Types[kConfigPortRows];
    int Devices[kConfigPortRows];
};

enum class ConfigPageEvent : uint8_t {
    Open,    // fill the controls from the settings
    Apply,   // store the controls into the settings (OK and Apply, to every page that was opened)
    Browse,  // control: the text field whose browse button was clicked
    Edit,    // control: the text field the user typed into
    Check,   // control: the check box clicked
    Choice,  // a read-ahead or naming choice was made
    Select,  // control: the port row whose type or device list changed
    Capture, // control: the port row whose capture button was clicked
    Other,   // activation, leaving, cancel: nothing is stored
};
// Each returns true when the event marks the sheet changed (enabling Apply): any edit of a control, and
// a browse that chose something.
bool ConfigSmsPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls);
bool ConfigGenesisPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls);
bool ConfigSegaCdPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls);
bool ConfigControllersPageProc(ConfigPageEvent event, int control, ConfigPageControls& controls);
using ConfigPageProcedure = bool (*)(ConfigPageEvent event, int control, ConfigPageControls& controls);
extern const ConfigPageProcedure ConfigPageProcs[kConfigPageCount];

// The input-device list of the controller page: "Keyboard", then "Joystick n" for each joystick device n
// whose X and Y axes were set up. A position stands for the device it names.
struct ConfigDeviceList {
    int Count;
    uint8_t Devices[1 + 4]; // by position: 0 the keyboard, else the joystick number
    char Names[1 + 4][16];
};
void ConfigListDevices(ConfigDeviceList& list);

// The choosers behind the browse buttons; both store the choice straight into the setting's
// 260-byte buffer and return 1 when something was chosen, 0 when cancelled.
int ConfigChooseFile(const char* title, const char* filterName, const char* pattern, char* setting);
int ConfigChooseFolder(const char* title, char* setting);

// The modal sheet, owned by the main window; the Qt layer fills it in.
struct ConfigSheetHooks {
    int (*Show)(); // kConfigSheetOk when the sheet ended with OK; anything else: cancelled or closed
};
extern ConfigSheetHooks ConfigSheet;
constexpr int kConfigSheetOk = 1;

// Saves the battery RAM first (the sheet may change its folder), then shows the sheet. Unless it ends
// with OK, the pads' keys, buttons, types and devices go back to what the last Apply stored, or to what
// they were as it opened.
int ConfigShowPropertySheet();
