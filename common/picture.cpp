// common/picture.cpp: the picture records, and the colour store that the palette writers of every
// machine and the renderers applying line palette changes share.
#include "common/picture.h"

#include "common/machine_types.h"
#include "common/shared_state.h"

LineRecord LineBuffer[kLineBufferRecords];
int LineBufferCursor = 0;
uint8_t VdpInterlaceMode2 = 0;
uint32_t ColourTable[kColourBanks * kColourBankEntries];
uint32_t LinePaletteChanges[kFrameLines][kColourBankEntries];
int LinePaletteCursor = 0;

void VdpStoreColour(unsigned e, uint32_t c) {
    e &= kColourBankEntries - 1;
    c &= 0xFFFF;
    const uint32_t normal = c * 0x10001;
    const uint32_t shadow = normal >> 1;
    const uint32_t highlight =
        shadow +
        (DisplayFormat == static_cast<uint8_t>(SurfaceFormat::Rgb555) ? kHighlightRgb555 : kHighlightRgb565);
    const uint32_t forms[kColourBanks] = {normal, normal, normal, normal, shadow, normal, normal, highlight};
    for (int bank = 0; bank < kColourBanks; ++bank)
        ColourTable[bank * kColourBankEntries + e] = forms[bank];
}
