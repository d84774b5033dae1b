/*
 * Lets the user choose cartridge and disc images, checks cartridge files and puts them into
 * RomImage. The chosen path goes into LoadFilePath, from which a reader fills a RomFileRecord: it
 * picks the ZIP member if there is one, measures the image, tests its size and then reads it. Only
 * the installers write RomImage, RomSize and the other storage of the running game. They repeat
 * none of the size checks, so they must be given a record that their own reader accepted. Region
 * and battery RAM follow the image, and on the Genesis so do the checksum and the patch codes.
 */
#include "media/rom_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "archive/zip_reader.h"
#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/regular_file.h"
#include "common/shared_state.h"
#include "media/battery_ram_files.h"
#include "media/patch_codes.h"
#include "media/whole_file.h"

char LoadFilePath[kLoadFilePathSize] = "";
RomLoadHostHooksRecord RomLoadHostHooks = {nullptr, nullptr, nullptr};

namespace {

// Larger than the 4 MB window: an image between the two sizes is kept whole in LargeRomImage, with
// its start copied into RomImage.
constexpr uint32_t kGenesisMaxImage = 0x600000; // 6 MB
constexpr uint32_t kSmdHeader = 512;
constexpr uint32_t kSmdBlock = 16384;
constexpr uint32_t kSmsBank = 16384;
constexpr const char* kNoName = "NO NAME                                         ";
constexpr uint8_t kUsa = static_cast<uint8_t>(Country::Usa);
constexpr uint8_t kJapan = static_cast<uint8_t>(Country::Japan);
constexpr uint8_t kEurope = static_cast<uint8_t>(Country::Europe);

// Looks for the dot in the base name only, so a dot in a folder name ("roms.v2/game") does not
// count as an extension. Case is ignored; a name without a dot never matches.
bool HasExtension(const char* path, const char* extension) {
    const char* dot = std::strrchr(WholeFileBaseName(path), '.');
    return dot && strcasecmp(dot, extension) == 0;
}

// Writes the NUL at index 48. The installers later replace only the 48 characters before it, so
// the terminator stays in place.
void SetNoName() {
    std::memcpy(GameName, kNoName, 48);
    GameName[48] = '\0';
}

// The chooser starts from the dialog's setting; the chosen path goes into LoadFilePath.
int OpenDialog(const char* title, const char* filterName, const char* patterns, const char* setting) {
    // The chooser works on a local copy, so a cancelled dialog leaves both LoadFilePath and the
    // setting unchanged.
    char path[kLoadFilePathSize];
    std::snprintf(path, sizeof path, "%s", setting);
    if (!HostChooseOpenFile(title, filterName, patterns, path, sizeof path)) return 0;
    std::snprintf(LoadFilePath, sizeof LoadFilePath, "%s", path);
    return 1;
}

// The format must contain exactly one %s, which takes the name; a text that is too long is cut to
// the buffer.
void Refuse(const char* caption, const char* format, const char* name) {
    char text[400];
    std::snprintf(text, sizeof text, format, name);
    HostMessageBox(caption, text);
}

// Where a cartridge image comes from: a plain file, or a member of a ZIP archive.
struct ImageSource {
    bool zip = false;
    char member[ZipNameBufferSize] = {0};
    // Set by MeasureImage, which must therefore run before ReadImage: it is the number of bytes
    // ReadImage expects and copies.
    uint64_t length = 0;
};

// The image's length; false (with its message) when the file cannot be opened or measured.
bool MeasureImage(ImageSource& source) {
    if (source.zip) {
        source.length = ZipEntrySize(source.member, LoadFilePath);
        // The flag tells failure, not the length: a matched member of zero bytes passes here and
        // is refused as empty by ReadImage.
        if (!ZipFoundEntry.Matched) {
            Refuse("ROM not found", "The archive %s cannot be read.", WholeFileBaseName(LoadFilePath));
            return false;
        }
        return true;
    }
    switch (WholeFileLength(LoadFilePath, source.length)) {
    case WholeFileResult::Ok: return true;
    case WholeFileResult::Missing:
        Refuse("ROM not found", "The file %s cannot be opened.", WholeFileBaseName(LoadFilePath));
        return false;
    case WholeFileResult::Failed: break;
    }
    Refuse("ROM not found", "The file %s cannot be read.", WholeFileBaseName(LoadFilePath));
    return false;
}

// An archive in which no search found a member: a good archive without one, or no archive at all.
void RefuseArchive(const char* noMemberText) {
    const char* name = WholeFileBaseName(LoadFilePath);
    // The caller's text is right only when the archive was really read; in the other states the
    // search proves nothing about its members.
    switch (ZipFoundEntry.Archive) {
    case ZipArchiveState::Read: HostMessageBox("ROM not found", noMemberText); return;
    case ZipArchiveState::NotOpened: Refuse("ROM not found", "The file %s cannot be opened.", name); return;
    case ZipArchiveState::NoBuffer: Refuse("ROM not found", "The archive %s cannot be read.", name); return;
    case ZipArchiveState::NoEndRecord:
    case ZipArchiveState::Damaged: break;
    }
    Refuse("ROM not found", "The archive %s is damaged or is not a ZIP archive.", name);
}

// The whole image (already measured) into data; false with a message when it cannot be had whole.
bool ReadImage(const ImageSource& source, std::vector<uint8_t>& data) {
    if (source.length == 0) {
        Refuse("ROM not found", "The file %s is empty.", WholeFileBaseName(LoadFilePath));
        return false;
    }
    if (source.zip) {
        uint8_t* block = ZipLoadEntry(source.member, LoadFilePath);
        if (!block) {
            Refuse("ROM not found", "The member %s of the archive is damaged.", source.member);
            return false;
        }
        // The block is owned here: its bytes are copied into the vector, then it is released with
        // std::free.
        data.assign(block, block + source.length);
        std::free(block);
        return true;
    }
    // The size is compared as well, because the caller's limits were tested on the measured
    // length, not on what was read.
    if (WholeFileRead(LoadFilePath, data, source.length) != WholeFileResult::Ok ||
        data.size() != source.length) {
        Refuse("ROM not found", "The file %s cannot be read whole.", WholeFileBaseName(LoadFilePath));
        return false;
    }
    return true;
}

// The pointer is set to null because other code, such as RomCheckChecksum, takes a non-null
// LargeRomImage as a second copy to update.
void ReleaseLargeImage() {
    delete[] LargeRomImage;
    LargeRomImage = nullptr;
}

// A new LargeRomImage of length bytes; false when it cannot be had.
bool AllocateLargeImage(uint32_t length) {
    // The old image goes first, so the two are never held together; after a failed allocation
    // LargeRomImage is null.
    ReleaseLargeImage();
    LargeRomImage = new (std::nothrow) uint8_t[length];
    return LargeRomImage != nullptr;
}

uint32_t ReadBe24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

bool IsHexDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The orders of preference by CountryOrder.
constexpr uint8_t kCountryOrders[6][3] = {
    {kUsa, kJapan, kEurope}, {kUsa, kEurope, kJapan}, {kEurope, kUsa, kJapan},
    {kEurope, kJapan, kUsa}, {kJapan, kUsa, kEurope}, {kJapan, kEurope, kUsa},
};

} // namespace

int RomOpenGenesisDialog() {
    return OpenDialog("Load Genesis ROM", "Genesis ROMS (BIN, SMD, MD, GEN, ZIP)",
                      "*.bin;*.smd;*.md;*.gen;*.zip", LastGenesisROM);
}

int RomOpenSmsDialog(uint8_t model) {
    if (model == 1)
        return OpenDialog("Load GameGear ROM", "GameGear ROMS (GG, ZIP)", "*.gg;*.zip", LastGGROM);
    return OpenDialog("Load MasterSystem ROM", "SMS/SG1000/SC3000 (SMS, SG, SC, ZIP)",
                      "*.sms;*.zip;*.sg;*.sc", LastSMSROM);
}

// The setting's buffer must hold at least kLoadFilePathSize bytes.
void RomKeepChosenPath(char* setting) {
    std::snprintf(setting, kLoadFilePathSize, "%s", LoadFilePath);
}

RomSegaCdImageKind RomClassifySegaCdImage(const char* path) {
    if (HasExtension(path, ".cue")) return RomSegaCdImageKind::CueSheet;
    std::FILE* file = RegularFileOpen(path);
    if (!file) return RomSegaCdImageKind::Refused;
    uint8_t head[20] = {0};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // The count read is tested too, so a file shorter than the tested range is refused. A cue
    // sheet was accepted above by its extension alone, without being opened.
    if (got >= 4 && std::memcmp(head, "SEGA", 4) == 0) return RomSegaCdImageKind::Image2048;
    if (got >= 20 && std::memcmp(head + 16, "SEGA", 4) == 0) return RomSegaCdImageKind::Image2352;
    return RomSegaCdImageKind::Refused;
}

bool RomChooseSegaCdImage(RomSegaCdImageKind& kind) {
    if (!OpenDialog("Load SegaCD Image", "SegaCD Image Files (ISO,BIN,CUE)", "*.iso;*.bin;*.cue",
                    LastSegaCDImage))
        return false;
    kind = RomClassifySegaCdImage(LoadFilePath);
    return true;
}

// Only whole 16 KB blocks after the header count, and a trailing part is dropped: 524,800 bytes
// give 524,288, which is 32 blocks. When the allocation fails, RomImage and RomSize are still
// unchanged.
bool RomDeinterleaveSmd(const uint8_t* data, uint32_t length) {
    const uint32_t size = length < kSmdHeader ? 0 : (length - kSmdHeader) / kSmdBlock * kSmdBlock;
    uint8_t* out = RomImage;
    if (size > kRomWindowSize) {
        if (!AllocateLargeImage(size)) return false;
        out = LargeRomImage;
    } else {
        ReleaseLargeImage();
    }
    std::memset(RomImage, 0, kRomWindowSize);
    RomSize = size;
    // The first half of a block holds the odd bytes, the second half the even ones: in the first
    // block, in[8192] becomes out[0] and in[0] becomes out[1].
    for (uint32_t block = 0; block < size; block += kSmdBlock) {
        const uint8_t* in = data + kSmdHeader + block;
        for (uint32_t i = 0; i < kSmdBlock / 2; ++i) {
            out[block + 2 * i] = in[kSmdBlock / 2 + i];
            out[block + 2 * i + 1] = in[i];
        }
    }
    if (out == LargeRomImage) std::memcpy(RomImage, LargeRomImage, kRomWindowSize);
    return true;
}

// Letters in any of the three bytes set the flags first; the two special forms below then replace
// them, and the first flagged country in the preferred order wins.
uint8_t RomGenesisCountry(const uint8_t* regionBytes, uint8_t order) {
    bool usa = false, japan = false, europe = false;
    for (int i = 0; i < 3; ++i) {
        usa |= regionBytes[i] == 'U';
        japan |= regionBytes[i] == 'J';
        europe |= regionBytes[i] == 'E';
    }
    // "EUR" would otherwise count as USA too, because of its U.
    if (regionBytes[2] == 'R') {
        usa = japan = false;
        europe = true;
    }
    const uint8_t first = regionBytes[0];
    // A hexadecimal digit is a bit mask that replaces the letters: 1 is Japan, 4 is USA, 2 or 8 is
    // Europe. '4' gives USA alone, and 'B' (11) gives Japan and Europe. 'E' is left out because it
    // already stands for Europe as a letter.
    if (IsHexDigit(first) && first != 'E') {
        const int v = first <= '9' ? first - '0' : first - 'A' + 10;
        usa = v & 4;
        japan = v & 1;
        europe = v & 10;
    }
    // Keeps the index inside the six rows of kCountryOrders.
    if (order > 5) return kUsa;
    for (uint8_t country : kCountryOrders[order]) {
        if ((country == kUsa && usa) || (country == kJapan && japan) || (country == kEurope && europe))
            return country;
    }
    return kUsa;
}

// Nibble 6 counts as both Japanese and exported, so the order decides: 0 gives USA, 2 gives
// Europe, 4 gives Japan. An exported image becomes USA or Europe, whichever the order puts first;
// an unknown nibble gives USA.
uint8_t RomSmsCountry(uint8_t regionNibble, uint8_t order) {
    const bool japan = regionNibble == 3 || regionNibble == 5 || regionNibble == 6;
    const bool exported = regionNibble == 4 || regionNibble == 7 || regionNibble == 6;
    switch (order) {
    case 0:
    case 1: return exported ? kUsa : japan ? kJapan : kUsa;
    case 2:
    case 3: return exported ? kEurope : japan ? kJapan : kUsa;
    case 4: return japan ? kJapan : exported ? kUsa : kUsa;
    case 5: return japan ? kJapan : exported ? kEurope : kUsa;
    default: return kUsa;
    }
}

uint16_t RomComputeChecksum() {
    // Reads the low three bytes of the header's end address, which names the last byte, hence the
    // + 1: 0x07FFFF gives 0x080000. An end before the code or beyond the window is replaced by the
    // whole window.
    uint32_t end = ReadBe24(RomImage + 0x1A5) + 1;
    if (end < 512 || end > kRomWindowSize) end = kRomWindowSize;
    uint32_t sum = 0;
    // Adds big-endian words from just after the header. The 32-bit sum may wrap, which does not
    // matter since only its low 16 bits are returned.
    for (uint32_t offset = 512; offset < end; offset += 2)
        sum += static_cast<uint32_t>(RomImage[offset]) << 8 | RomImage[offset + 1];
    return static_cast<uint16_t>(sum);
}

void RomCheckChecksum() {
    const uint16_t sum = RomComputeChecksum();
    const uint16_t stored = static_cast<uint16_t>(RomImage[0x18E] << 8 | RomImage[0x18F]);
    if (sum == stored) return;
    if (!AutoChecksums) {
        ShowMessage("WARNING: Checksum Incorrect!");
        return;
    }
    // A reset copies the first 4 MB of a large image back into the window, so the fix goes there too.
    for (uint8_t* image : {RomImage, LargeRomImage}) {
        if (!image) continue;
        image[0x18E] = static_cast<uint8_t>(sum >> 8);
        image[0x18F] = static_cast<uint8_t>(sum);
    }
    ShowMessage("Checksum Fixed");
}

void RomSanitizeGameName() {
    for (int i = 0; i < 48; ++i) {
        const auto c = static_cast<uint8_t>(GameName[i]);
        if (c < 0x20 || c > 0x7F) GameName[i] = ' ';
    }
}

bool RomReadGenesis(RomFileRecord& file) {
    ImageSource source;
    source.zip = HasExtension(LoadFilePath, ".zip");
    if (source.zip) {
        // ".md" and ".gen" are common names of raw images, taken as ".bin" is.
        bool found = false;
        // The first extension found wins, so a ".smd" member is preferred to a ".bin" in the same
        // archive.
        for (const char* extension : {".smd", ".bin", ".md", ".gen"})
            if (!found) found = ZipFindByExtension(extension, LoadFilePath, source.member) != 0;
        if (!found) {
            RefuseArchive("ZIP file does not contain a BIN or SMD file.");
            return false;
        }
    }
    if (!MeasureImage(source)) return false;
    // Tested before ReadImage, so an oversized file is refused without being loaded into memory.
    if (source.length > kGenesisMaxImage) {
        HostMessageBox("File Too Large!", "This is probably not a Genesis ROM!");
        return false;
    }
    if (!ReadImage(source, file.Data)) return false;
    // The layout is told by size, not by extension: one header and one block make 16,896 bytes,
    // which leaves 512 over a multiple of 1024. The next test ensures that RomDeinterleaveSmd has
    // at least one block to produce.
    file.Interleaved = file.Data.size() % 1024 == 512;
    if (file.Interleaved && file.Data.size() < kSmdHeader + kSmdBlock) {
        Refuse("ROM not found", "The file %s holds no whole block of an interleaved image.",
               WholeFileBaseName(LoadFilePath));
        return false;
    }
    return true;
}

void RomInstallGenesis(const RomFileRecord& file) {
    SetNoName();
    const auto length = static_cast<uint32_t>(file.Data.size());
    if (file.Interleaved) {
        if (!RomDeinterleaveSmd(file.Data.data(), length)) return;
    } else {
        if (length > kRomWindowSize) {
            if (!AllocateLargeImage(length)) return;
            std::memcpy(LargeRomImage, file.Data.data(), length);
        } else {
            ReleaseLargeImage();
        }
        std::memset(RomImage, 0, kRomWindowSize);
        std::memcpy(RomImage, file.Data.data(), std::min(length, kRomWindowSize));
        RomSize = length;
    }

    SramSetUpGenesis(LoadFilePath);
    SramLoad();
    // Region and name are taken from RomImage, not from the file's data, since only there are the
    // bytes of an interleaved image in order.
    const uint8_t country = RomGenesisCountry(RomImage + 0x1F0, CountryOrder);
    std::memcpy(GameName, RomImage + 0x150, 48);
    RomSanitizeGameName();
    if (CountryAutoDetect) {
        if (RomLoadHostHooks.SelectMachine)
            RomLoadHostHooks.SelectMachine(MachineKind::Genesis, country, CurrentWaveFormat, 0);
        if (RomLoadHostHooks.CheckCountryMenu) RomLoadHostHooks.CheckCountryMenu();
    }
    RomCheckChecksum();
    if (RomLoadHostHooks.UpdateTitle) RomLoadHostHooks.UpdateTitle();
    char patchPath[kLoadFilePathSize];
    // Comes after the checksum step: a code saves the word it finds when it enters the list, so
    // that word must already be final.
    if (WholeFileGamePath(PatchFiles, LoadFilePath, ".pat", patchPath, sizeof patchPath))
        PatchLoadFile(patchPath);
}

void RomLoadGenesis() {
    SetNoName();
    RomFileRecord file;
    if (RomReadGenesis(file)) RomInstallGenesis(file);
}

bool RomReadSms(RomFileRecord& file) {
    ImageSource source;
    source.zip = HasExtension(LoadFilePath, ".zip");
    file.Model = SmsModel::MasterSystem;
    if (source.zip) {
        bool found = false;
        static const struct {
            const char* extension;
            SmsModel model;
        } kMembers[] = {{".sms", SmsModel::MasterSystem},
                        {".sg", SmsModel::MasterSystem},
                        {".sc", SmsModel::MasterSystem},
                        {".gg", SmsModel::GameGear}};
        // The search goes on after a hit, so the last extension found sets the model: an archive
        // with both ".sms" and ".gg" members is taken as Game Gear.
        for (const auto& m : kMembers) {
            if (ZipFindByExtension(m.extension, LoadFilePath, source.member)) {
                found = true;
                file.Model = m.model;
            }
        }
        if (!found) {
            RefuseArchive("ZIP file does not contain an SMS or GG file.");
            return false;
        }
    } else if (HasExtension(LoadFilePath, ".gg")) {
        file.Model = SmsModel::GameGear;
    } else if (!HasExtension(LoadFilePath, ".sms") && !HasExtension(LoadFilePath, ".sg") &&
               !HasExtension(LoadFilePath, ".sc")) {
        Refuse("ROM not found", "%s is not named as an SMS, SG, SC or GG image.",
               WholeFileBaseName(LoadFilePath));
        return false;
    }
    if (!MeasureImage(source)) return false;
    const bool header = source.length % 1024 == 512;
    // A copier header does not count against the limit, as it is skipped on installing: a full 4
    // MB image may be 512 bytes longer with one.
    if (source.length > (header ? kRomWindowSize + 512 : kRomWindowSize)) {
        HostMessageBox("File Too Large!", source.zip ? "This is probably not an SMS/GG ROM!"
                                                     : "This is probably not an SMS or GG ROM!");
        return false;
    }
    if (!ReadImage(source, file.Data)) return false;
    file.Skip = header ? 512 : 0;
    // A file of just 512 bytes is all header. Installed, it would give a RomSize of 0, and the
    // repeating loop of RomInstallSmsImage would never advance.
    if (file.Data.size() == file.Skip) {
        Refuse("ROM not found", "The file %s holds no image after its header.",
               WholeFileBaseName(LoadFilePath));
        return false;
    }
    return true;
}

void RomInstallSmsImage(const RomFileRecord& file, uint8_t& country) {
    // The name: the file's (or the archive's) name without folder and extension, 48 characters.
    const char* base = WholeFileBaseName(LoadFilePath);
    const char* dot = std::strrchr(base, '.');
    const size_t nameLength = std::min<size_t>(dot ? static_cast<size_t>(dot - base) : std::strlen(base), 48);
    std::memset(GameName, ' ', 48);
    std::memcpy(GameName, base, nameLength);
    RomSanitizeGameName();

    SmsCurrentModel = file.Model;
    const auto size = static_cast<uint32_t>(file.Data.size()) - file.Skip;
    std::memset(RomImage, 0, kRomWindowSize);
    std::memcpy(RomImage, file.Data.data() + file.Skip, size);
    // Rounds up to whole 16 KB banks: 40 KB becomes 48 KB. The padding reads as zero because the
    // window was cleared first.
    RomSize = (size + kSmsBank - 1) / kSmsBank * kSmsBank;
    // The last copy is cut at the window's end when the size does not divide it: 48 KB fits 85
    // times into 4 MB, and 16 KB of a further copy fill the rest.
    for (uint32_t at = RomSize; at < kRomWindowSize; at += RomSize)
        std::memcpy(RomImage + at, RomImage, std::min(RomSize, kRomWindowSize - at));

    if (SramNameFile(static_cast<uint8_t>(MachineKind::MasterSystem), SxMFiles, LoadFilePath,
                     file.Model == SmsModel::GameGear ? ".sgm" : ".ssm"))
        SramLoad();
    // Read after the repetition, so for a 16 KB image this is the byte at 0x3FFF.
    country = RomSmsCountry(static_cast<uint8_t>(RomImage[0x7FFF] >> 4), CountryOrder);
}

bool RomLoadSmsImage(uint8_t& country) {
    SetNoName();
    // The caller's country is set even when the file is refused.
    country = kUsa;
    RomFileRecord file;
    if (!RomReadSms(file)) return false;
    RomInstallSmsImage(file, country);
    return true;
}
