// The Game Gear's border picture, "gg_nor.all" of the stored archive: 32 colours and 240 rows of 320
// palette indices, drawn around the handheld's 160 x 144 window.
#include <cstdlib>
#include <cstring>

#include "archive/zip_reader.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "sms/sms_machine.h"

uint8_t* GgBorderPicture = nullptr;

namespace {
constexpr uint32_t kPaletteOffset = 0x80;

uint32_t BorderColour(uint32_t red, uint32_t green, uint32_t blue) {
    switch (static_cast<SurfaceFormat>(DisplayFormat)) {
    case SurfaceFormat::Rgb555:
        return ((red & 0xF0) << 7 | (green & 0xF0) << 2 | ((blue >> 3) & 0x1E)) * 0x10001;
    case SurfaceFormat::Rgb32: return red << 16 | green << 8 | blue;
    default: return ((red & 0xF0) << 8 | (green & 0xF0) << 3 | ((blue >> 3) & 0x1E)) * 0x10001;
    }
}

// The member as the archive holds it, or, when it cannot be had (or is not a border picture), a plain
// black frame of the same layout so that the Game Gear always has rows to draw.
uint8_t* LoadMember() {
    if (ZipEntrySize("gg_nor.all", nullptr) >= kGgBorderSize) {
        if (uint8_t* member = ZipLoadEntry("gg_nor.all", nullptr)) return member;
    }
    return static_cast<uint8_t*>(std::calloc(kGgBorderSize, 1));
}
} // namespace

void GgBorderLoad() {
    std::free(GgBorderPicture);
    GgBorderPicture = nullptr;
    if (CurrentMachine != MachineKind::MasterSystem || SmsCurrentModel != SmsModel::GameGear) return;
    GgBorderPicture = LoadMember();
    if (!GgBorderPicture) return;
    uint8_t* p = GgBorderPicture;
    uint32_t colours[32];
    for (int i = 0; i < 32; ++i) {
        const uint8_t* rgb = p + kPaletteOffset + 3 * i;
        colours[i] = BorderColour(rgb[0], rgb[1], rgb[2]);
    }
    for (int i = 0; i < 32; ++i) {
        p[4 * i] = static_cast<uint8_t>(colours[i]);
        p[4 * i + 1] = static_cast<uint8_t>(colours[i] >> 8);
        p[4 * i + 2] = static_cast<uint8_t>(colours[i] >> 16);
        p[4 * i + 3] = static_cast<uint8_t>(colours[i] >> 24);
    }
    for (uint32_t i = kGgBorderPixels; i < kGgBorderSize; ++i)
        p[i] = static_cast<uint8_t>((p[i] & 0x1F) | 0x20);
    for (int i = 0; i < 32; ++i)
        ColourTable[32 + i] = colours[i];
}
