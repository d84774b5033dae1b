// talo_fuzz_seeds FOLDER: writes the seed corpus of every fuzz target, one folder per target, from small
// valid files made here: DEFLATE streams from zlib, archives, cartridges of our own, states saved from
// them at several frames, battery-RAM files with the scripts that drive a serial EEPROM, ".pat" files, the
// default "Talo.ini", CUE sheets, disc images, the replies of a well-behaved drive, and the BIOS images and
// test cartridges of our own assembled beside it (TALO_FUZZ_PROGRAM_DIR).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>
#include <zlib.h>

#include "common/shared_state.h"
#include "genesis/gen_cart_save.h"
#include "host/config_file.h"
#include "host/settings.h"
#include "media/gen_state_file.h"
#include "media/sms_state_file.h"
#include "sms/sms_machine.h"
#include "tests/fuzz/support.h"

namespace {

using Bytes = std::vector<uint8_t>;
std::string root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path folder = std::filesystem::path(root) / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Cat(uint8_t first, const Bytes& rest) {
    Bytes b{first};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes Pattern(size_t size, uint32_t seed, bool compressible) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] =
            compressible ? static_cast<uint8_t>("TALO talo "[(x >> 16) % 10]) : static_cast<uint8_t>(x >> 16);
    }
    return b;
}

Bytes Deflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void Le(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A one-disk archive of the members, each stored (level 0) or deflated.
Bytes Zip(const std::vector<std::pair<std::string, Bytes>>& members, bool deflate) {
    Bytes out, dir;
    for (const auto& [name, data] : members) {
        const Bytes packed = deflate ? Deflate(data, 9, Z_DEFAULT_STRATEGY) : data;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint16_t method = deflate ? 8 : 0;
        Le(out, 0x04034B50, 4);
        Le(out, 20, 2), Le(out, 0, 2), Le(out, method, 2), Le(out, 0, 4);
        Le(out, crc, 4), Le(out, static_cast<uint32_t>(packed.size()), 4),
            Le(out, static_cast<uint32_t>(data.size()), 4);
        Le(out, static_cast<uint32_t>(name.size()), 2), Le(out, 0, 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), packed.begin(), packed.end());
        Le(dir, 0x02014B50, 4);
        Le(dir, 20, 2), Le(dir, 20, 2), Le(dir, 0, 2), Le(dir, method, 2), Le(dir, 0, 4);
        Le(dir, crc, 4), Le(dir, static_cast<uint32_t>(packed.size()), 4),
            Le(dir, static_cast<uint32_t>(data.size()), 4);
        Le(dir, static_cast<uint32_t>(name.size()), 2), Le(dir, 0, 2), Le(dir, 0, 2), Le(dir, 0, 2),
            Le(dir, 0, 2);
        Le(dir, 0, 4), Le(dir, offset, 4);
        dir.insert(dir.end(), name.begin(), name.end());
    }
    const uint32_t dirOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), dir.begin(), dir.end());
    Le(out, 0x06054B50, 4);
    Le(out, 0, 2), Le(out, 0, 2);
    Le(out, static_cast<uint32_t>(members.size()), 2), Le(out, static_cast<uint32_t>(members.size()), 2);
    Le(out, static_cast<uint32_t>(dir.size()), 4), Le(out, dirOffset, 4), Le(out, 0, 2);
    return out;
}

// A program assembled at build time; the seeds cannot be made without it.
Bytes Program(const std::string& name) {
    const std::string path = std::string(TALO_FUZZ_PROGRAM_DIR) + "/" + name + ".bin";
    Bytes b = FuzzReadFile(path);
    if (b.empty()) {
        std::fprintf(stderr, "talo_fuzz_seeds: %s is missing\n", path.c_str());
        std::exit(1);
    }
    return b;
}

void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

Bytes Interleave(const Bytes& raw) {
    Bytes out(512 + raw.size(), 0);
    for (size_t block = 0; block < raw.size(); block += 16384)
        for (size_t i = 0; i < 8192; ++i) {
            out[512 + block + 8192 + i] = raw[block + 2 * i];
            out[512 + block + i] = raw[block + 2 * i + 1];
        }
    return out;
}

void Inflate() {
    const Bytes plain = Pattern(3000, 1, true), noise = Pattern(700, 2, false);
    Seed("inflate", "empty", Deflate({}, 6, Z_DEFAULT_STRATEGY));
    Seed("inflate", "stored", Deflate(noise, 0, Z_DEFAULT_STRATEGY));
    Seed("inflate", "fixed", Deflate(plain, 6, Z_FIXED));
    Seed("inflate", "dynamic", Deflate(plain, 9, Z_DEFAULT_STRATEGY));
    Seed("inflate", "huffman_only", Deflate(noise, 6, Z_HUFFMAN_ONLY));
    Seed("inflate", "rle", Deflate(Bytes(5000, 0x41), 6, Z_RLE));
    Seed("inflate", "long_window", Deflate(Pattern(70000, 3, true), 9, Z_DEFAULT_STRATEGY));
}

void Archives() {
    Seed("zip", "stored",
         Zip({{"game.bin", Pattern(600, 4, false)}, {"readme.txt", Text("hello\n")}}, false));
    Seed("zip", "deflated",
         Zip({{"dir/game.smd", Pattern(2000, 5, true)}, {"x.sms", Pattern(300, 6, true)}}, true));
    Seed("zip", "empty", Zip({}, false));
}

void Cartridges() {
    const Bytes genesis = FuzzGenesisCartridge(0x4000);
    Seed("rom_genesis", "raw", Cat(0, genesis));
    Seed("rom_genesis", "smd", Cat(1, Interleave(genesis)));
    Seed("rom_genesis", "zip", Cat(2, Zip({{"game.bin", genesis}}, true)));
    // Above 4 MB (the input repeated to the size after the first two bytes): our cartridge, and the bank
    // test's cartridge paging banks past 4 MB into slots 1 and 7.
    Seed("rom_genesis", "grown_5mb", Cat(0x40, Cat(127, genesis)));
    for (const auto& [name, reg, where, first, second] :
         {std::tuple{"banks_slot1_6mb", 0xA130F3u, 0x080000u, 9, 11},
          std::tuple{"banks_slot7_6mb", 0xA130FFu, 0x380000u, 10, 2}}) {
        Bytes banks = Program("cart_banks");
        banks.resize(0x4000, 0xFF);
        PutBe32(banks, 0x200, reg);
        PutBe32(banks, 0x204, where);
        banks[0x208] = static_cast<uint8_t>(first);
        banks[0x209] = static_cast<uint8_t>(second);
        Seed("rom_genesis", name, Cat(0x40, Cat(255, banks)));
        Seed("rom_genesis", std::string(name) + "_smd", Cat(0x41, Cat(255, Interleave(banks))));
    }
    const Bytes sms = FuzzSmsCartridge();
    Seed("rom_sms", "sms", Cat(0, sms));
    Seed("rom_sms", "gg", Cat(1, sms));
    Bytes headed(512, 0);
    headed.insert(headed.end(), sms.begin(), sms.end());
    Seed("rom_sms", "sms_header", Cat(0, headed));
    Seed("rom_sms", "zip", Cat(4, Zip({{"game.sms", sms}}, true)));
}

// The lines of the two-wire bus as the battery-RAM target's cartridge writes them: bit 0 SDA, bit 1 SCL.
struct Bus {
    Bytes lines;
    void Put(int sda, int scl) { lines.push_back(static_cast<uint8_t>(sda | scl << 1)); }
    void Start() { Put(1, 1), Put(0, 1), Put(0, 0); }
    void Stop() { Put(0, 0), Put(0, 1), Put(1, 1); }
    void Clock(int sda) { Put(sda, 0), Put(sda, 1), Put(sda, 0); }
    void Send(uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit)
            Clock(byte >> bit & 1);
        Clock(1); // the device's acknowledge
    }
    void Receive(bool last) {
        for (int bit = 0; bit < 8; ++bit)
            Clock(1);
        Clock(last ? 1 : 0);
    }
    // The address phase of a transfer at address, for read (true) or write.
    void Address(uint8_t mode, uint32_t address, bool read) {
        if (mode == 0) {
            Send(static_cast<uint8_t>((address & 0x7F) << 1 | read));
        } else if (mode == 1) {
            Send(static_cast<uint8_t>(0xA0 | (address >> 7 & 0x0E) | read));
            if (!read) Send(static_cast<uint8_t>(address));
        } else {
            Send(static_cast<uint8_t>(0xA0 | read));
            if (!read) Send(static_cast<uint8_t>(address >> 8)), Send(static_cast<uint8_t>(address));
        }
    }
};

// A script that writes four bytes at address 5 and reads them back, as a game saves and loads.
Bytes EepromScript(uint8_t mode) {
    Bus bus;
    bus.Put(1, 1);
    bus.Start();
    bus.Address(mode, 5, false);
    for (uint8_t b : {0x12, 0x34, 0x56, 0x78})
        bus.Send(b);
    bus.Stop();
    bus.Start();
    if (mode != 0) bus.Address(mode, 5, false), bus.Start();
    bus.Address(mode, 5, true);
    for (int i = 0; i < 4; ++i)
        bus.Receive(i == 3);
    bus.Stop();
    bus.lines.resize((bus.lines.size() + 15) / 16 * 16, 0xFF);
    return bus.lines;
}

void BatteryRamFiles() {
    // Genesis: the kind, the EEPROM game, the script's length in 16-byte steps, the script, the file.
    for (int row : {0, 7, 20, 40, 52}) {
        const uint8_t mode = SramEepromGameTable[row].AddressingMode;
        Bytes seed{4, static_cast<uint8_t>(row)};
        const Bytes script = EepromScript(mode);
        seed.push_back(static_cast<uint8_t>(script.size() / 16));
        seed.insert(seed.end(), script.begin(), script.end());
        const Bytes file = Pattern(std::min<uint32_t>(SramEepromGameTable[row].Size, 8192), 11, false);
        seed.insert(seed.end(), file.begin(), file.end());
        Seed("battery_ram", "eeprom_row" + std::to_string(row), seed);
    }
    Bytes sram{0, 0, 1};
    for (uint8_t b = 0; b < 16; ++b)
        sram.push_back(b);
    const Bytes sramFile = Pattern(8192, 7, false);
    sram.insert(sram.end(), sramFile.begin(), sramFile.end());
    Seed("battery_ram", "srm", sram);
    Seed("battery_ram", "ssm", Cat(1, Pattern(8192, 8, true)));
    Seed("battery_ram", "brm", Cat(2, Pattern(8192, 9, true)));
    Seed("battery_ram", "ram_cart", Cat(3, Pattern(16384, 10, true)));
}

// States of our cartridges and test programs taken at several frames, with the pads pressed now and then.
void States() {
    const std::pair<const char*, Bytes> genesis[] = {{"fuzz_cart", FuzzGenesisCartridge()},
                                                     {"cart_sram", Program("cart_sram")},
                                                     {"cart_eeprom", Program("cart_eeprom")}};
    for (const auto& [name, cartridge] : genesis) {
        FuzzGenesisStart(cartridge);
        int frame = 0;
        for (int at : {1, 3, 20, 90}) {
            for (; frame < at; ++frame) {
                PadButtons[0] = static_cast<uint8_t>(frame * 37);
                FuzzGenesisRunFrames(1);
            }
            Bytes gst(kGenStateFileSize);
            if (StateEncodeGenesis(gst.data()))
                Seed("gen_state", std::string(name) + "_frame" + std::to_string(at), gst);
        }
    }
    PadButtons[0] = 0;

    // The first byte of the Master System target is the model: Master System, Game Gear, SG-1000.
    static const char* const kModels[3] = {"sms", "gg", "sg1000"};
    const std::pair<const char*, Bytes> sms[] = {{"fuzz_cart", FuzzSmsCartridge()},
                                                 {"bios_stub", Program("bios_stub")}};
    for (uint8_t model = 0; model < 3; ++model) {
        for (const auto& [name, cartridge] : sms) {
            SmsCurrentModel = model == 1 ? SmsModel::GameGear : SmsModel::MasterSystem;
            CurrentMachine = MachineKind::MasterSystem;
            if (!SmsInit(0, 2, false)) std::exit(1);
            std::memset(RomImage, 0, kRomWindowSize);
            std::memcpy(RomImage, cartridge.data(), cartridge.size());
            RomSize = static_cast<uint32_t>(std::max<size_t>(cartridge.size(), 0x4000));
            FuzzSmsStart(0);
            SmsGameSwitches.FlatMemoryMap = model == 2;
            SmsHardReset();
            int frame = 0;
            for (int at : {1, 3, 20, 90}) {
                for (; frame < at; ++frame) {
                    PadButtons[0] = static_cast<uint8_t>(frame * 37);
                    FuzzSmsRunFrames(1);
                }
                Seed("sms_state", std::string(kModels[model]) + "_" + name + "_frame" + std::to_string(at),
                     Cat(model, StateEncodeSms()));
            }
        }
    }
    PadButtons[0] = 0;
    SmsGameSwitches = {};
    SmsFreeMemories();
}

// The BIOS images of our own, for each model and country: the first byte of the Genesis target is the
// country, of the Master System target the model (bit 0) and the country, of the Sega CD target the
// country, then the pads.
void BiosImages() {
    const Bytes boot = Program("boot_rom");
    for (uint8_t country = 0; country < 3; ++country)
        Seed("bios_genesis", "boot_rom_" + std::to_string(country), Cat(country, boot));
    Bytes full = boot;
    full.resize(2048, 0xFF);
    Seed("bios_genesis", "boot_rom_2kb", Cat(0, full));
    const Bytes stub = Program("bios_stub");
    for (uint8_t country = 0; country < 3; ++country)
        Seed("bios_sms", "sms_" + std::to_string(country), Cat(static_cast<uint8_t>(country << 1), stub));
    Seed("bios_sms", "gg", Cat(1, stub));
    uint8_t country = 0;
    for (const char* name : {"scd_test_bios", "disc_read_bios", "soak_scd_bios"}) {
        Seed("bios_segacd", name, Cat(country, Cat(0, Program(name))));
        country = static_cast<uint8_t>((country + 1) % 3);
    }
}

void Texts() {
    Seed("patch", "codes",
         Text("000200:4E71\tno operation\n000204:4E75\treturn\n"
              "0003FE : 1234\nRFAA-A6VR\tgame genie\nAB12-CD34\n"));
    Seed("patch", "crlf", Text("00F000:FFFF\tlast\r\n000000:0000\r\n"));
    ConfigSetDefaults();
    const std::string ini = root + "/Talo.ini";
    std::snprintf(ConfigPath, sizeof ConfigPath, "%s", ini.c_str());
    ConfigSave();
    std::ifstream in(ini, std::ios::binary);
    Seed("config", "defaults", Bytes((std::istreambuf_iterator<char>(in)), {}));
    std::filesystem::remove(ini);
    Seed("config", "some_keys", Text("[Talo]\nFrameRate=50\nCDReadAhead=3\nSRMFiles=/tmp\nKey1Up=200\n"));

    Seed("cue", "one_track",
         Text("FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"));
    Seed("cue", "audio",
         Text("REM a sheet\nFILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:10\n"
              "FILE \"audio.wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:05\n"));
}

void Discs() {
    Bytes iso(2048 * 4, 0);
    std::memcpy(iso.data(), "SEGADISCSYSTEM  ", 16);
    std::memcpy(iso.data() + 0x100, "SEGA MEGA DRIVE ", 16);
    std::memset(iso.data() + 0x150, ' ', 48);
    std::memcpy(iso.data() + 0x150, "FUZZ DISC", 9);
    iso[0x20B] = 0x64;
    Seed("disc_image", "iso", Cat(0, iso));
    Bytes raw(2352 * 4, 0);
    for (int s = 0; s < 4; ++s)
        std::memcpy(raw.data() + 2352 * s + 16, iso.data() + 2048 * s, 2048);
    Seed("disc_image", "raw", Cat(1, raw));

    // One adapter, read-ahead 4; INQUIRY answered by a CD-ROM at target 0 and by nothing elsewhere;
    // TEST UNIT READY, a two-track TOC, then sectors.
    Bytes drive{0, 2};
    Bytes inquiry(48, 0);
    inquiry[0] = 5;
    std::memcpy(inquiry.data() + 8, "TALO    FAKE CDROM      1.0 ", 28);
    drive.push_back(0), drive.push_back(3), drive.insert(drive.end(), inquiry.begin(), inquiry.end());
    for (int t = 1; t < 7; ++t)
        drive.push_back(7), drive.push_back(0);
    drive.push_back(0);                                    // unit ready
    const uint8_t toc[] = {0, 26,   1,    2,               // length, first and last track
                           0, 0x14, 1,    0, 0, 0,  2, 0,  // track 1, data, 00:02:00
                           0, 0x10, 2,    0, 0, 10, 2, 0,  // track 2, audio
                           0, 0x10, 0xAA, 0, 0, 20, 0, 0}; // lead-out
    drive.push_back(0), drive.push_back(2), drive.insert(drive.end(), toc, toc + sizeof toc);
    for (int s = 0; s < 6; ++s) {
        Bytes sector(2352, static_cast<uint8_t>(s));
        if (s == 0) std::memcpy(sector.data() + 16, iso.data(), 2048);
        drive.push_back(0), drive.push_back(147), drive.insert(drive.end(), sector.begin(), sector.end());
    }
    Seed("drive", "two_tracks", drive);
    drive[0] = 0x80; // completed inside the call
    Seed("drive", "two_tracks_at_once", drive);
    drive[0] = 0x01; // two adapters
    Seed("drive", "two_adapters", drive);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talo_fuzz_seeds FOLDER\n");
        return 2;
    }
    root = argv[1];
    std::filesystem::create_directories(root);
    FuzzQuietHost();
    Inflate();
    Archives();
    Cartridges();
    BatteryRamFiles();
    States();
    BiosImages();
    Texts();
    Discs();
    return 0;
}
