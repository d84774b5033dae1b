// host/config_file.h: "Talo.ini", the configuration file. ConfigTable describes every setting once, in
// file order, and drives both the reader and the writer.
#pragma once
#include <cstdint>

// A row's type: kConfigBanner for a comment banner with no variable; 1 to 256 for a byte array of that
// many bytes (1: a one-byte setting); above 256 a string of (type - 256) bytes with its terminator.
constexpr int kConfigBanner = -1;
constexpr int kConfigStringBase = 256;
constexpr int kConfigPathType = kConfigStringBase + 260;

struct ConfigEntry {
    char Key[32];
    void* Variable; // the setting's storage; null for a banner
    int Type;
    uint8_t VariableSize; // bytes per element of a one-byte row: 1, or 4 for a 32-bit variable of which
                          // the file holds the low byte
};
constexpr int kConfigEntryCount = 52;
extern const ConfigEntry ConfigTable[kConfigEntryCount];

// Sets ConfigPath from the current directory and every setting to its default; clears SramDisabled.
void ConfigSetDefaults();
// Reads ConfigPath over the defaults; no file leaves them as they are. Then checks DefaultDrive against
// the CD drive list, rounds CDReadAhead to 1, 2, 4 or 8, and brings every other numeric setting (and
// FrameRate) back into what the program can use.
void ConfigLoad();
// Writes every row to ConfigPath through a temporary file that replaces the old one only when all of it
// was written; a failure leaves the old file as it was.
void ConfigSave();

// Copies text into a setting of size bytes, cut to at most size - 1 bytes at a character boundary.
void ConfigStoreText(char* setting, int size, const char* text);
