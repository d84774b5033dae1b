/*
 * Keeps the two live link tables beside constant defaults. The tables start as copies of these,
 * and a reset copies them back over whatever was installed since.
 */
#include "common/disc_links.h"

#include "common/disc_shared.h"
#include "common/shared_state.h"

namespace {
uint8_t standaloneSubRegisters[kDiscSubRegisterCount];
void NoInterrupt(int) {}
void SanitizeGameNameDefault() {
    // All 48 bytes are visited without stopping at a terminator, so a zero byte becomes a space
    // too.
    for (int i = 0; i < 48; ++i) {
        const auto c = static_cast<unsigned char>(GameName[i]);
        if (c < 0x20 || c > 0x7F) GameName[i] = ' ';
    }
}
void NoCountrySwitch(uint8_t) {}
void NoBramFormat(int) {}
void Nothing() {}

constexpr DiscMachineLinksRecord kMachineDefaults = {standaloneSubRegisters, NoInterrupt, CdTrayPicture};
constexpr DiscHostLinksRecord kHostDefaults = {SanitizeGameNameDefault, NoCountrySwitch, NoBramFormat,
                                               Nothing, Nothing};
} // namespace

DiscMachineLinksRecord DiscMachineLinks = kMachineDefaults;
DiscHostLinksRecord DiscHostLinks = kHostDefaults;

void DiscLinksReset() {
    DiscMachineLinks = kMachineDefaults;
    DiscHostLinks = kHostDefaults;
}
