// Palette conversion: CRAM words become host surface colours when they are written, into the colour
// table, or into the current line's palette-change record while a drawn frame's display is running.
#include "common/byte_order.h"
#include "common/picture.h"
#include "common/shared_state.h"
#include "genesis/vdp.h"

namespace {

uint32_t HostColour(uint16_t w) {
    const uint32_t r = (w >> 1) & 7;
    const uint32_t g = (w >> 5) & 7;
    const uint32_t b = (w >> 9) & 7;
    if (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555)) return r * 0x1000 + g * 0x80 + b * 4;
    return r * 0x2000 + g * 0x100 + b * 4;
}

// A record exists for each of the frame's picture lines; a cursor outside them (a frame loop that ran
// more active lines than the picture has) sends the change to the table, so that it is not lost.
bool CursorOnPicture() {
    return LinePaletteCursor >= 0 && LinePaletteCursor < kFrameLines;
}

} // namespace

void VdpConvertColour(uint32_t cramAddress) {
    const uint32_t a = cramAddress & 0x7E;
    const unsigned e = a / 2;
    const uint16_t w = ReadBe16(&Cram[a]);
    if (w == ReadBe16(&Cram[kCramBytes + a])) return;
    WriteBe16(&Cram[kCramBytes + a], w);

    const uint32_t c = HostColour(w);
    const unsigned backdrop = VdpRegisters[7] & 0x3F;
    // CRAM entry 0 is not shown while another entry is the backdrop.
    if (e == 0 && backdrop != 0) return;

    if (VdpPortState.DisplayLine != 0xFF && !(SkipRender & 1) && CursorOnPicture()) {
        uint32_t* record = LinePaletteChanges[LinePaletteCursor];
        record[0] |= kLinePaletteRecordFlag;
        record[e] = c | kLinePaletteEntryFlag;
        if (e == backdrop) record[0] = record[e];
        return;
    }
    VdpStoreColour(e, c);
    if (e == backdrop) {
        for (int bank = 0; bank < kColourBanks; ++bank)
            ColourTable[bank * kColourBankEntries] = ColourTable[bank * kColourBankEntries + e];
    }
}
