// media/patch_codes.h: Game Genie and raw patch codes for the Genesis cartridge. Each code replaces one
// 16-bit word of RomImage while it is enabled and applied; the list of a game is kept in a ".pat" text
// file, one raw code per line. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPatchMaxCodes = 1024;
constexpr int kPatchTableRecords = kPatchMaxCodes + 1; // the codes and the end mark
constexpr int kPatchDescriptionSize = 64;              // 63 characters and the NUL
constexpr int32_t kPatchEndMark = -1;

struct PatchCode {
    int32_t Address;    // even byte offset in RomImage below 4 MB; kPatchEndMark ends the list
    uint16_t Value;     // the word written while the code is applied
    uint16_t SavedWord; // the word found at Address when the code entered the list
    uint16_t Enabled;   // 1: written by PatchApplyAll
    char Description[kPatchDescriptionSize];
};

// The codes packed from the first record and ended by a record whose address is kPatchEndMark; null
// until PatchInit (every operation then does nothing).
extern PatchCode* PatchTable;
extern uint8_t PatchTableReady;
extern uint8_t PatchesApplied; // 1 while the enabled codes are written into RomImage

// Results of PatchDecodeCode.
constexpr int kPatchCodeValid = 0;
constexpr int kPatchCodeBadGameGenie = 1;
constexpr int kPatchCodeBadRaw = 2;

void PatchInit();    // allocates the table once (empties it on later calls); nothing applied
void PatchRelease(); // frees the table at shutdown, without touching RomImage

// A Game Genie code (eight symbols, '-' anywhere) or a raw "address:value" in hexadecimal (spaces
// anywhere). On kPatchCodeValid, address (even, below 4 MB) and value are set.
int PatchDecodeCode(const char* text, uint32_t* address, uint16_t* value);

int PatchCodeCount();
// Adds a disabled code; the description defaults to the code as typed. Null when the code is invalid,
// the list is full, or no cartridge image is there to patch.
PatchCode* PatchAddCode(const char* code, const char* description);
void PatchDeleteCode(PatchCode* record); // a record of the list; the later ones move down
void PatchApplyAll();                    // writes every enabled code once until PatchRemoveAll
void PatchRemoveAll();                   // writes back the saved words of the enabled codes
void PatchClearAll();                    // PatchRemoveAll, then the list is empty

// "%6.6X:%4.4X\t%s": the code's raw form and its description, the line of the ".pat" file and of the
// dialog's list. The text is cut to fit size.
void PatchFormatCode(const PatchCode& code, char* out, size_t size);

// The ".pat" file at path: loading replaces the list with the file's valid codes, all disabled (a
// missing file changes nothing); saving writes the list when it holds codes, through a temporary file
// that replaces the old one only once it is complete.
void PatchLoadFile(const char* path);
void PatchSaveFile(const char* path);
