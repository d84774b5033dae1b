/*
 * Moves battery-backed memory between the running machine and its save files, with the owner in
 * BatteryRamFile deciding which buffers and files take part. Naming a file clears BatteryRam,
 * loading then fills it, and saving writes it back, so a file must be named before it is loaded or
 * saved. An empty path is the shared off switch: load and save pass over a file whose path is
 * empty. For the Sega CD a second path and a size index describe the RAM cartridge, and the window
 * commands at the end change these only after saving the cartridge in use.
 */
#include "media/battery_ram_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/host_dialogs.h"
#include "common/host_services.h"
#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_cart_save.h"
#include "media/whole_file.h"

char BramCartridgePath[kBramCartridgePathSize] = "";

namespace {

// The size index the size chooser picked last; it reaches BramCartridgeSize only once a file is chosen.
uint8_t PendingCartridgeSize = 0;

bool Usa() {
    return CurrentCountry == static_cast<uint8_t>(Country::Usa);
}

MachineKind Owner() {
    return BatteryRamFile.Owner;
}

const char* SramKind() {
    if (Owner() == MachineKind::MasterSystem)
        return SmsCurrentModel == SmsModel::GameGear ? "GameGear" : "Master System";
    return Usa() ? "Genesis" : "MegaDrive";
}

const char* CdKind() {
    return Usa() ? "SegaCD" : "MegaCD";
}

// A save file that exists but cannot be read whole: nothing is loaded, and the file is no longer
// named, so that the next save cannot write the running memory over it.
void ReadFailed(char* path) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "The save file %s cannot be read. It is left as it is and nothing will be saved over it.",
                  path);
    HostMessageBox("ERROR Loading SRAM", text);
    // This clears the caller's own array, BatteryRamFile.Path or BramCartridgePath, so the text
    // above has to be built first.
    path[0] = '\0';
}

// memorySize: how far the file was read when it was loaded; a longer file keeps the rest.
bool Save(const char* path, const uint8_t* data, size_t size, uint32_t memorySize) {
    if (WholeFileReplace(path, data, size, memorySize)) return true;
    char text[400];
    std::snprintf(text, sizeof text, "The save file %s cannot be written. The old file is kept.", path);
    HostMessageBox("ERROR Saving SRAM", text);
    return false;
}

// Reads up to maxBytes of the file at path; Ok with data, or Missing (including an empty file), or
// Failed after its message.
WholeFileResult ReadSave(char* path, std::vector<uint8_t>& data, uint32_t maxBytes) {
    const WholeFileResult result = WholeFileRead(path, data, maxBytes);
    // Only Failed drops the name. A Missing file stays named, and the next save can create it.
    if (result == WholeFileResult::Failed) ReadFailed(path);
    return result;
}

} // namespace

void SramInit() {
    BatteryRamFile.Owner = MachineKind::None;
    BatteryRamFile.Path[0] = '\0';
    BramCartridgePath[0] = '\0';
    BramCartridgeSize = kBramNoSize;
}

bool SramNameFile(uint8_t owner, const char* folder, const char* imagePath, const char* extension) {
    BatteryRamFile.Owner = static_cast<MachineKind>(owner);
    // Clearing both the bytes and the range keeps the previous game's memory out of the new game's
    // file; with the range at {0, 0} SramSave writes nothing for a cartridge.
    std::memset(BatteryRam, 0, sizeof BatteryRam);
    BatteryRamRange = {0, 0};
    if (WholeFileGamePath(folder, imagePath, extension, BatteryRamFile.Path, sizeof BatteryRamFile.Path))
        return true;
    HostMessageBox(
        "Save File Name Too Long",
        "The folder and name of the save file do not fit in a path; this game's save memory will not "
        "be kept.");
    return false;
}

void SramSetUpGenesis(const char* path) {
    // Naming comes first because it clears BatteryRam and its range, which would undo anything the
    // set-up put there. Its result is not needed: with no path the game still runs, unsaved.
    SramNameFile(static_cast<uint8_t>(MachineKind::Genesis), SRMFiles, path, ".srm");
    CartSetUpSaveMemory(CartImageCrc32());
}

void SramLoad() {
    if (BatteryRamFile.Path[0] == '\0') return;
    std::vector<uint8_t> data;
    switch (Owner()) {
    case MachineKind::Genesis:
    case MachineKind::MasterSystem: {
        if (ReadSave(BatteryRamFile.Path, data, kBatteryRamSize) != WholeFileResult::Ok || data.empty())
            return;
        std::memcpy(BatteryRam, data.data(), data.size());
        ShowMessage("Loaded %s SRAM", SramKind());
        const bool eeprom = Owner() == MachineKind::Genesis && (CartEepromState.Present & 1);
        // End is inclusive: a file of 8192 bytes gives {0, 8191}, and SramSave writes End + 1 =
        // 8192 bytes again. With an EEPROM present the range is left alone.
        if (!eeprom) BatteryRamRange = {0, static_cast<uint32_t>(data.size() - 1)};
        return;
    }
    case MachineKind::SegaCd: {
        if (ReadSave(BatteryRamFile.Path, data, kBramInternalSize) != WholeFileResult::Ok || data.empty())
            return;
        std::memcpy(BatteryRam, data.data(), data.size());
        ShowMessage("Loaded %s Internal RAM", CdKind());
        if (BramCartridgePath[0] == '\0') return;
        if (ReadSave(BramCartridgePath, data, kBramCartridgeBytes) != WholeFileResult::Ok) return;
        if (!data.empty()) std::memcpy(BramCartridge, data.data(), data.size());
        ShowMessage("Loaded %s Cartridge RAM", CdKind());
        const size_t n = data.size();
        // Counts the thresholds passed to get the smallest size that holds the file: 8192 bytes
        // give 0, 20000 give 2 (32 KB), 65536 give 3.
        BramCartridgeSize = static_cast<uint8_t>((n > 8192) + (n > 16384) + (n > 32768));
        return;
    }
    default: return;
    }
}

void SramSave() {
    if (BatteryRamFile.Path[0] == '\0') return;
    switch (Owner()) {
    case MachineKind::Genesis:
    case MachineKind::MasterSystem: {
        const uint32_t end = std::min(BatteryRamRange.End, kBatteryRamSize - 1);
        if (end <= BatteryRamRange.Start) return;
        // The file starts at offset 0 of BatteryRam even when Start is higher, so offsets in file
        // and memory agree and SramLoad can copy straight back.
        if (!Save(BatteryRamFile.Path, BatteryRam, end + 1, kBatteryRamSize)) return;
        ShowMessage("Saved %s SRAM", SramKind());
        return;
    }
    case MachineKind::SegaCd:
        if (!Save(BatteryRamFile.Path, BatteryRam, kBramInternalSize, kBramInternalSize)) return;
        ShowMessage("Saved %s Internal RAM", CdKind());
        if (BramCartridgePath[0] == '\0' || BramCartridgeSize > 3) return;
        if (!Save(BramCartridgePath, BramCartridge, 8192u << BramCartridgeSize, kBramCartridgeBytes))
            return;
        ShowMessage("Saved %s Cartridge RAM", CdKind());
        return;
    default: return;
    }
}

void BramFormat(uint8_t which) {
    uint8_t* buffer = BatteryRam;
    uint32_t size = kBramInternalSize;
    if (which == 1) {
        if (BramCartridgeSize > 3) return;
        buffer = BramCartridge;
        size = 8192u << BramCartridgeSize;
    }
    std::memset(buffer, 0, size);
    // The footer fills the last 64-byte block, so its place depends on the size.
    uint8_t* footer = buffer + size - 64;
    std::memset(footer, '_', 11);
    footer[0x0F] = 0x40;
    // Three blocks are not counted as free: 8 KB gives 128 - 3 = 125. The count is stored four
    // times, high byte first, here as 00 7D.
    const uint32_t freeBlocks = size / 64 - 3;
    for (int i = 0; i < 4; ++i) {
        footer[0x10 + 2 * i] = static_cast<uint8_t>(freeBlocks >> 8);
        footer[0x11 + 2 * i] = static_cast<uint8_t>(freeBlocks);
    }
    std::memcpy(footer + 0x20, "SEGA_CD_ROM", 11);
    footer[0x2C] = 0x01;
    std::memcpy(footer + 0x30, "RAM_CARTRIDGE___", 16);
}

namespace {

// The chooser's starting path: the backup-RAM folder and "*.brm".
void CartridgeChooserStart(char* path, size_t size) {
    WholeFileGamePath(BRMFiles, "*.brm", ".brm", path, size);
}

} // namespace

int SramLoadRamCart() {
    // SramLoad below rereads the internal RAM as well, so unsaved changes would be lost without
    // this save. It also writes the old cartridge while its path is still known.
    SramSave();
    char path[kBramCartridgePathSize];
    CartridgeChooserStart(path, sizeof path);
    if (!HostChooseOpenFile("Load RAM Cart", "BRM Files (*.BRM)", "*.brm", path, sizeof path)) return 0;
    std::memcpy(BramCartridgePath, path, sizeof path);
    SramLoad();
    return 1;
}

int SramRamCartSizeDialogProc() {
    static const char* const kSizes[4] = {"8 KB", "16 KB", "32 KB", "64 KB"};
    const int choice = HostChooseOne("Select RAM Cart Size", kSizes, 4, 0);
    return choice >= 0 && choice <= 3 ? choice : -1;
}

void SramNewRamCart() {
    const int choice = SramRamCartSizeDialogProc();
    if (choice < 0) return;
    // Held apart from BramCartridgeSize because SramCreateRamCart first saves the old cartridge,
    // which must go out at its old size, and because the chooser may still be cancelled.
    PendingCartridgeSize = static_cast<uint8_t>(choice);
    SramCreateRamCart();
}

int SramCreateRamCart() {
    SramSave();
    char path[kBramCartridgePathSize];
    CartridgeChooserStart(path, sizeof path);
    if (!HostChooseSaveFile("Create RAM Cart", "BRM Files (*.BRM)", "*.brm", "brm", path, sizeof path))
        return 0;
    std::memcpy(BramCartridgePath, path, sizeof path);
    // Path and size must both be set before the next two calls: BramFormat places the footer by
    // the size, and SramSave writes that many bytes to the new path.
    BramCartridgeSize = PendingCartridgeSize;
    BramFormat(1);
    SramSave();
    return 1;
}
