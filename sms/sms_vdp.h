// sms/sms_vdp.h: the Master System / Game Gear VDP: ports, registers, counters, the mode-4 line
// renderer with its colours, and the TMS9918 modes.
#pragma once
#include <cstdint>

enum class SmsVdpMode : uint8_t { Text = 0, Graphics1 = 1, Graphics2 = 2, Mode4 = 4 };
extern SmsVdpMode SmsVdpCurrentMode;

struct SmsVdpRegistersRecord {
    uint8_t Registers[16];
    uint8_t Status; // bit 7 frame flag, 6 sprite overflow, 5 collision, 1 line interrupt, 0 frame interrupt
    uint8_t VCounter;
    uint8_t HCounter;
    uint8_t ActiveLine; // 0xFF outside the active display
};
extern SmsVdpRegistersRecord SmsVdpRegisters;

namespace SmsVdpAccess {
constexpr uint8_t None = 0, PaletteWrite = 1, VramRead = 2, VramWrite = 3;
}
struct SmsVdpPortStateRecord {
    uint32_t Address;
    bool Latch;
    uint8_t FirstByte;
    uint8_t AccessCode;
    uint8_t ReadBuffer;
};
extern SmsVdpPortStateRecord SmsVdpPortState;

constexpr int kSmsCramBytes = 64;
extern uint8_t SmsVdpCram[kSmsCramBytes];
extern uint8_t SmsVdpCramShadow[kSmsCramBytes];

struct SmsVdpLineStateRecord {
    uint8_t DisplayState; // 0 drawing, 1 display off, 2 first line after enabling; +4 outside the GG window
    uint8_t CurrentLine;
    uint8_t PixelRow; // the background's row within its tiles
    uint32_t NameTable;
    uint32_t SpriteTable;
    uint32_t SpritePatterns;
    uint32_t ColourTable;  // TMS modes
    uint32_t PatternTable; // TMS modes
    uint8_t LatchedVScroll;
};
extern SmsVdpLineStateRecord SmsVdpLineState;

extern uint8_t SmsTileExpandTable[256][8];
extern uint8_t SmsTileExpandMirrorTable[256][8];
extern uint8_t SmsPriorityTable[65536];
extern uint8_t SmsHCounterTable[228];

// ---- ports, registers, counters -------------------------------------------------------------------------
void SmsVdpWriteControl(uint8_t value);
void SmsVdpWriteData(uint8_t value);
uint8_t SmsVdpReadStatus();
uint8_t SmsVdpReadData();
// Side effects of writing v to register r, before the caller stores it; nothing when v is the stored value.
void SmsVdpWriteRegister(int r, uint8_t v);
// Runs register r's side effects with its current value.
void SmsVdpReapplyRegister(int r);
void SmsVdpUpdateCounters();
void SmsVdpLatchVScroll();
void SmsVdpReset();
void SmsVdpRefresh();
void SmsVdpBuildTables();
// The sprite merge table: a background pixel with priority and a colour stays in front (marked); else a
// sprite colour shows with spriteMark; else the background pixel (bits lineMask) stays.
void SmsBuildPriorityTable(uint8_t lineMask, uint8_t spriteMark);
// The masks the table was last built with.
extern uint8_t SmsPriorityLineMask, SmsPrioritySpriteMark;
// Eight line pixels (none marked by an earlier sprite: bit 7 clear in every byte) merged with eight
// sprite pixels at once, byte for byte as the table gives them.
inline uint64_t SmsMergeSpriteWord(uint64_t line, uint64_t sprite) {
    constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full, kHigh = 0x8080808080808080ull;
    constexpr uint64_t kCarry = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
    // Bit 7 of a byte: its colour bits are not zero (the sum stays inside the byte).
    const uint64_t lineColour = ((line & kLow) + kCarry) & kHigh;
    const uint64_t spriteColour = ((sprite & kLow) + kCarry) & kHigh;
    const uint64_t front = lineColour & ((line & (kOnes * 0x40)) << 1); // priority with a colour
    const uint64_t frontBytes = (front >> 7) * 0xFF;
    const uint64_t spriteBytes = ((spriteColour >> 7) * 0xFF) & ~frontBytes;
    return (line & (kOnes * SmsPriorityLineMask) & ~spriteBytes) | (frontBytes & (kOnes * 0xC0)) |
           (spriteBytes & ((sprite & kLow) | (kOnes * SmsPrioritySpriteMark)));
}
// Merges sprite pixel s into line pixel p: an earlier sprite (the mark, bit 7) wins, and a non-zero pixel
// meeting it sets the collision flag while the frame flag is clear.
inline void SmsMergeSpritePixel(uint8_t& line, uint8_t s) {
    if (line & 0x80) {
        if ((s & 0x0F) && !(SmsVdpRegisters.Status & 0x80)) SmsVdpRegisters.Status |= 0x20;
    } else {
        line = SmsPriorityTable[s << 8 | line];
    }
}
// Builds the H counter table (shared by mode 4 and the TMS modes).
void SmsBuildHCounterTable();

// ---- mode-4 renderer and colours
// ---------------------------------------------------------------------------
void SmsVdpRenderLine();
// The renderer keeps background rows drawn from VRAM. SmsRunFrame watches VRAM for the length of a
// frame (on: VRAM is compared with what the renderer last saw; while on, only the data port changes
// it, reporting each byte through SmsVdpNoteVramWrite); lines drawn unwatched compare VRAM first.
void SmsVdpWatchVram(bool on);
void SmsVdpNoteVramWrite(uint32_t address, uint8_t value);
void SmsVdpDrawTileRow(uint32_t rowAddress, int firstColumn, int tiles, uint8_t* target);
void SmsVdpEndLine();
void SmsVdpConvertColour(int colour);
void SmsVdpConvertGgColour(int offset);
// The 16-bit surface colour of a Master System palette byte or a Game Gear palette word.
uint32_t SmsColourFromByte(uint8_t value);
uint32_t SmsColourFromGgWord(uint16_t value);
// Stores colour c (bits 0-15) as entry i, straight into ColourTable or into the current line's palette
// record while the active display is drawn.
void SmsStoreColour(int entry, uint32_t colour);
// The backdrop index of mode 4: 16 + register 7 low bits.
inline uint8_t SmsBackdropIndex() {
    return static_cast<uint8_t>(16 + (SmsVdpRegisters.Registers[7] & 0x0F));
}

// ---- TMS9918 modes
// -------------------------------------------------------------------------------------------
extern const uint8_t TmsPalette[16][3];
extern uint8_t TmsMaskExpandTable[256][8];
void TmsBuildTables();
void TmsWriteRegister(int r, uint8_t v);
void TmsReapplyRegisters();
void TmsRenderLine();
void TmsDrawTextLine(uint8_t* pixels, uint32_t names, int row);
void TmsDrawGraphics1Line(uint8_t* pixels, uint32_t names, int row);
void TmsDrawGraphics2Line(uint8_t* pixels, uint32_t names, int row, int y);
