// media/patch_codes.cpp: the patch-code list, the two code forms and the ".pat" file.
#include "media/patch_codes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/shared_state.h"
#include "media/whole_file.h"

PatchCode* PatchTable = nullptr;
uint8_t PatchTableReady = 0;
uint8_t PatchesApplied = 0;

namespace {

constexpr uint32_t kPatchAddressMask = 0x3FFFFE; // an even offset in the 4 MB cartridge window
constexpr char kGameGenieAlphabet[] = "ABCDEFGHJKLMNPRSTVWXYZ0123456789";
constexpr int kFileLineSize = 256; // 255 characters and the NUL
constexpr int kFileCodeLength = 14;
constexpr uint64_t kPatchFileMaxBytes = 16u << 20; // far more than a full list

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Copies at most size - 1 characters of text, stopping at a line end, and terminates.
void CopyLine(char* out, size_t size, const char* text) {
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0' && text[n] != '\n' && text[n] != '\r') {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// Hexadecimal digits of [begin, end), spaces skipped; keeps the low 32 bits of a longer number.
bool ReadRawHex(const char* begin, const char* end, uint32_t* result) {
    uint32_t v = 0;
    for (const char* p = begin; p < end; ++p) {
        const char c = Upper(*p);
        if (c == ' ') continue;
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        v = (v << 4) | digit;
    }
    *result = v;
    return true;
}

// The Game Genie scrambles 16 value bits and 24 address bits over eight 5-bit symbols.
int DecodeGameGenie(const char* text, uint32_t* address, uint16_t* value) {
    uint32_t s[8];
    int count = 0;
    for (const char* p = text; *p != '\0' && count < 8; ++p) {
        const char c = Upper(*p);
        if (c == '-') continue;
        const char* at = std::strchr(kGameGenieAlphabet, c);
        if (c == '\0' || at == nullptr) return kPatchCodeBadGameGenie;
        s[count++] = static_cast<uint32_t>(at - kGameGenieAlphabet);
    }
    if (count < 8) return kPatchCodeBadGameGenie;
    const uint32_t v = (s[0] << 3) | (s[1] >> 2) | ((s[4] & 1) << 12) | ((s[5] & 1) << 15) |
                       ((s[5] >> 1) << 8) | ((s[6] >> 3) << 13);
    const uint32_t a = ((s[1] & 3) << 14) | (s[2] << 9) | ((s[3] & 15) << 20) | ((s[3] >> 4) << 8) |
                       ((s[4] >> 1) << 16) | ((s[6] & 7) << 5) | s[7];
    *address = a & kPatchAddressMask;
    *value = static_cast<uint16_t>(v);
    return kPatchCodeValid;
}

int DecodeRaw(const char* text, const char* colon, uint32_t* address, uint16_t* value) {
    uint32_t a, v;
    if (!ReadRawHex(text, colon, &a) || !ReadRawHex(colon + 1, colon + 1 + std::strlen(colon + 1), &v))
        return kPatchCodeBadRaw;
    *address = a & kPatchAddressMask;
    *value = static_cast<uint16_t>(v);
    return kPatchCodeValid;
}

// Fills the next free record (index count, below kPatchMaxCodes) and moves the end mark after it.
PatchCode* StoreCode(int index, uint32_t address, uint16_t value, const char* description) {
    PatchCode& r = PatchTable[index];
    r.Address = static_cast<int32_t>(address);
    r.Value = value;
    r.SavedWord = ReadBe16(RomImage + address);
    r.Enabled = 0;
    CopyLine(r.Description, sizeof r.Description, description);
    PatchTable[index + 1].Address = kPatchEndMark;
    return &r;
}

// Writes every code as one line; false when a write fails.
bool WriteCodes(WholeFileSaveRecord& save) {
    char line[32 + kPatchDescriptionSize];
    for (int i = 0; PatchTable[i].Address != kPatchEndMark; ++i) {
        PatchFormatCode(PatchTable[i], line, sizeof line);
        const size_t length = std::strlen(line);
        line[length] = '\n';
        if (!WholeFileAppend(save, line, length + 1)) return false;
    }
    return true;
}

} // namespace

void PatchInit() {
    PatchesApplied = 0;
    if (!PatchTable) PatchTable = new (std::nothrow) PatchCode[kPatchTableRecords];
    PatchTableReady = PatchTable != nullptr;
    if (PatchTable) PatchTable[0].Address = kPatchEndMark;
}

void PatchRelease() {
    delete[] PatchTable;
    PatchTable = nullptr;
    PatchTableReady = 0;
    PatchesApplied = 0;
}

int PatchDecodeCode(const char* text, uint32_t* address, uint16_t* value) {
    if (text == nullptr || text[0] == '\0') return kPatchCodeBadGameGenie;
    if (const char* colon = std::strchr(text, ':')) return DecodeRaw(text, colon, address, value);
    return DecodeGameGenie(text, address, value);
}

int PatchCodeCount() {
    if (!PatchTableReady) return 0;
    int n = 0;
    while (n < kPatchMaxCodes && PatchTable[n].Address != kPatchEndMark)
        ++n;
    return n;
}

PatchCode* PatchAddCode(const char* code, const char* description) {
    if (!PatchTableReady || !RomImage) return nullptr;
    uint32_t address;
    uint16_t value;
    if (PatchDecodeCode(code, &address, &value) != kPatchCodeValid) return nullptr;
    const int n = PatchCodeCount();
    if (n >= kPatchMaxCodes) return nullptr;
    const bool described =
        description != nullptr && description[0] != '\0' && description[0] != '\n' && description[0] != '\r';
    return StoreCode(n, address, value, described ? description : code);
}

void PatchDeleteCode(PatchCode* record) {
    if (!PatchTableReady || record < PatchTable) return;
    const int n = PatchCodeCount();
    const ptrdiff_t index = record - PatchTable;
    if (index >= n) return;
    // The later codes and the end mark move down one place.
    std::memmove(&PatchTable[index], &PatchTable[index + 1],
                 static_cast<size_t>(n - index) * sizeof(PatchCode));
}

void PatchApplyAll() {
    if (!PatchTableReady || PatchesApplied || !RomImage) return;
    PatchesApplied = 1;
    for (int i = 0; PatchTable[i].Address != kPatchEndMark; ++i)
        if (PatchTable[i].Enabled)
            WriteBe16(RomImage + static_cast<uint32_t>(PatchTable[i].Address), PatchTable[i].Value);
}

void PatchRemoveAll() {
    if (!PatchTableReady || !PatchesApplied) return;
    PatchesApplied = 0;
    if (!RomImage) return;
    for (int i = 0; PatchTable[i].Address != kPatchEndMark; ++i)
        if (PatchTable[i].Enabled)
            WriteBe16(RomImage + static_cast<uint32_t>(PatchTable[i].Address), PatchTable[i].SavedWord);
}

void PatchClearAll() {
    if (!PatchTableReady) return;
    PatchRemoveAll();
    PatchTable[0].Address = kPatchEndMark;
}

void PatchFormatCode(const PatchCode& code, char* out, size_t size) {
    std::snprintf(out, size, "%6.6X:%4.4X\t%s", static_cast<unsigned>(code.Address),
                  static_cast<unsigned>(code.Value), code.Description);
}

namespace {

// The next line of text from at, as fgets reads it: through its '\n', or size - 1 bytes of a longer
// line; false at the end of the text.
bool NextLine(const std::vector<uint8_t>& text, size_t& at, char* line, size_t size) {
    if (at >= text.size()) return false;
    size_t n = 0;
    while (n + 1 < size && at < text.size()) {
        const char c = static_cast<char>(text[at++]);
        line[n++] = c;
        if (c == '\n') break;
    }
    line[n] = '\0';
    return true;
}

} // namespace

void PatchLoadFile(const char* path) {
    if (!PatchTableReady || !RomImage) return;
    // The whole file first: a read that fails part-way changes nothing, so the next save cannot write a
    // shorter list over the file.
    std::vector<uint8_t> text;
    const WholeFileResult read = WholeFileRead(path, text, kPatchFileMaxBytes);
    if (read == WholeFileResult::Missing) return;
    if (read == WholeFileResult::Failed) {
        char message[400];
        std::snprintf(message, sizeof message,
                      "The patch file %s cannot be read; the codes are left as they are.", path);
        HostMessageBox("Patch File Error", message);
        return;
    }
    // The loaded codes replace the list, so no old patch may stay in the image.
    PatchRemoveAll();
    PatchTable[0].Address = kPatchEndMark;
    int count = 0;
    char line[kFileLineSize];
    size_t at = 0;
    while (count < kPatchMaxCodes && NextLine(text, at, line, sizeof line)) {
        if (line[0] == ' ' || line[0] == '\t' || line[0] == '\n' || line[0] == '\r') continue;
        char code[kFileCodeLength + 1];
        int n = 0;
        while (n < kFileCodeLength && line[n] != '\0' && line[n] != ' ' && line[n] != '\t' &&
               line[n] != '\n' && line[n] != '\r') {
            code[n] = Upper(line[n]);
            ++n;
        }
        code[n] = '\0';
        uint32_t address;
        uint16_t value;
        if (PatchDecodeCode(code, &address, &value) != kPatchCodeValid) continue;
        const char* description = line + n;
        while (*description == ' ' || *description == '\t')
            ++description;
        StoreCode(count++, address, value, description);
    }
    ShowMessage("GameGenie Codes Loaded");
}

void PatchSaveFile(const char* path) {
    if (PatchCodeCount() == 0) return; // an existing file keeps the codes for the next load
    WholeFileSaveRecord save;
    if (!WholeFileBegin(save, path)) return; // a file that cannot be created is passed over
    WriteCodes(save);
    if (!WholeFileCommit(save)) {
        ShowMessage("ERROR Saving GameGenie Codes");
        return;
    }
    ShowMessage("GameGenie Codes Saved");
}
