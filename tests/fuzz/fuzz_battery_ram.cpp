// Fuzz target: battery-RAM files (".srm" of a Genesis cartridge with battery RAM or with a serial
// EEPROM, ".ssm" of a Master System cartridge, the Sega CD's internal ".brm" and its RAM-cartridge file)
// read into the running machine's memories, then saved back. The Genesis cartridges then run frames in
// which our cartridge drives the save window's lines from a script, before the save. The first byte picks
// the owner (modulo 5: 0 Genesis battery RAM, 1 Master System, 2 and 3 Sega CD, 4 Genesis EEPROM); for the
// Genesis, the second byte picks the EEPROM game of the table, the third the script's length in 16-byte
// steps, and the script follows; the rest is the file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/media_settings.h"
#include "common/shared_state.h"
#include "genesis/gen_cart_save.h"
#include "media/battery_ram_files.h"
#include "media/rom_load.h"
#include "tests/fuzz/support.h"

namespace {

// Our cartridge with a loop that, for each byte of the script at 0x1000 (4 KB, 0xFF past its end:
// both lines high, the bus idle), writes the byte to the save window's odd address and the byte shifted
// right once to the even one, so bit 0 drives SDA and bit 1 SCL in either wiring, and logs the line read
// back into the work RAM.
std::vector<uint8_t> ScriptCartridge(const std::vector<uint8_t>& script) {
    std::vector<uint8_t> b = FuzzGenesisCartridge();
    static const uint16_t kLoop[] = {
        0x46FC, 0x2700,         // move.w #$2700,sr
        0x41F8, 0x1000,         // again: lea $1000.w,a0
        0x43F9, 0x0020, 0x0000, // lea $200000,a1
        0x45F8, 0xE000,         // lea $E000.w,a2
        0x343C, 0x0FFF,         // move.w #$0FFF,d2
        0x1018,                 // next: move.b (a0)+,d0
        0x1340, 0x0001,         // move.b d0,1(a1)
        0xE208,                 // lsr.b #1,d0
        0x1280,                 // move.b d0,(a1)
        0x14E9, 0x0001,         // move.b 1(a1),(a2)+
        0x51CA, 0xFFF0,         // dbra d2,next
        0x60DA,                 // bra.s again
    };
    size_t at = 0x200;
    for (uint16_t w : kLoop) {
        b[at++] = static_cast<uint8_t>(w >> 8);
        b[at++] = static_cast<uint8_t>(w);
    }
    std::copy_n(script.begin(), std::min<size_t>(script.size(), 0x1000), b.begin() + 0x1000);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 0x31000) return 0;
    static bool ready = false;
    if (!ready) {
        FuzzQuietHost();
        FuzzGenesisStart(FuzzGenesisCartridge());
        ready = true;
    }
    FuzzInput in{data, size};
    const uint8_t kind = in.Byte() % 5;
    const bool genesis = kind == 0 || kind == 4;
    uint8_t row = 0;
    if (genesis) {
        row = in.Byte();
        FuzzGenesisStart(ScriptCartridge(in.Take(size_t{in.Byte()} * 16)));
    }
    const std::vector<uint8_t> file = in.Rest();
    SramInit();
    std::string path;
    switch (kind) {
    case 0:
    case 4:
        path = FuzzWriteFile("game.srm", file);
        SramSetUpGenesis((FuzzFolder() + "/game.bin").c_str());
        if (kind == 4) CartSetUpSaveMemory(SramEepromGameTable[row % kSramEepromGameCount].Crc);
        break;
    case 1:
        path = FuzzWriteFile("game.ssm", file);
        SramNameFile(static_cast<uint8_t>(MachineKind::MasterSystem), SxMFiles, "game.sms", ".ssm");
        break;
    default: {
        // The internal backup RAM, then (kind 3) a RAM cartridge of the same bytes chosen by the user.
        path = FuzzWriteFile("disc.brm", file);
        BatteryRamFile.Owner = MachineKind::SegaCd;
        std::snprintf(BatteryRamFile.Path, sizeof BatteryRamFile.Path, "%s", path.c_str());
        if (kind == 3) {
            FuzzChosenPath = FuzzWriteFile("cart.brm", file);
            SramLoadRamCart();
            FuzzChosenPath.clear();
        }
        break;
    }
    }
    SramLoad();
    if (BramCartridgeSize != kBramNoSize && BramCartridgeSize > 3) std::abort();
    if (genesis) FuzzGenesisRunFrames(2);
    SramSave();
    return 0;
}
