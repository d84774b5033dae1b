// genesis/vdp.h: the Genesis VDP as the rest of the machine sees it: its memories, registers, port
// record and render parameters, the port routines the memory maps call, the beam counters, palette
// conversion, the DMA engine and the line renderers.
#pragma once
#include <cstdint>

#include "common/picture.h" // the records the line renderers fill, VdpInterlaceMode2 among them

// ---- memories (68000 byte order: a word's high byte at the even address) -----------------------------
constexpr uint32_t kVramSize = 0x10000;
constexpr uint32_t kCramBytes = 128;  // 64 palette words
constexpr uint32_t kVsramBytes = 128; // 64 words; only words 0-39 are reachable
constexpr uint32_t kVsramUsedBytes = 0x50;

// 64 KB of video RAM, allocated zero-filled by the machine's power-up (null before it).
extern uint8_t* Vram;
// Bytes 0-127: the 64 palette words (blue bits 9-11, green 5-7, red 1-3). Bytes 128-255: the
// change-detect copy of each word, as last converted into host colours.
extern uint8_t Cram[kCramBytes * 2];
// Vertical scroll words: even words plane A, odd words plane B, one pair per two-cell column.
extern uint8_t Vsram[kVsramBytes];

// ---- registers ---------------------------------------------------------------------------------------
// Registers 0-23 and eight spare bytes that a register write can fill and nothing reads.
extern uint8_t VdpRegisters[32];
// The values a reset loads into registers 0-23.
extern const uint8_t VdpRegisterDefaults[24];

// ---- the port record -----------------------------------------------------------------------------------
// Status bits.
constexpr uint16_t kVdpStatusPal = 0x0001;     // 50 Hz console
constexpr uint16_t kVdpStatusDmaBusy = 0x0002; // never set
constexpr uint16_t kVdpStatusHBlank = 0x0004;
constexpr uint16_t kVdpStatusVBlank = 0x0008;
constexpr uint16_t kVdpStatusOddFrame = 0x0010;
constexpr uint16_t kVdpStatusCollision = 0x0020;
constexpr uint16_t kVdpStatusOverflow = 0x0040;
constexpr uint16_t kVdpStatusFrameIntOccurred = 0x0080;
constexpr uint16_t kVdpStatusFifoFull = 0x0100; // never set
constexpr uint16_t kVdpStatusFifoEmpty = 0x0200;
constexpr uint16_t kVdpStatusLineIntPending = 0x0400;
constexpr uint16_t kVdpStatusFrameIntPending = 0x0800;

// Access codes: CD3-CD0 name the memory and direction of data-port accesses, CD5 requests a DMA.
constexpr uint8_t kVdpVramRead = 0x00;
constexpr uint8_t kVdpVramWrite = 0x01;
constexpr uint8_t kVdpCramWrite = 0x03;
constexpr uint8_t kVdpVsramRead = 0x04;
constexpr uint8_t kVdpVsramWrite = 0x05;
constexpr uint8_t kVdpCramRead = 0x08;
constexpr uint8_t kVdpAccessDma = 0x20;

struct VdpPortStateRecord {
    uint16_t Status;        // the status bits above
    uint8_t CommandPending; // bit 0: first word of a two-word command written, second not yet
    uint8_t AccessCode;     // CD5-CD0 in bits 5-0
    uint32_t CommandWords;  // first command word in the high half, second in the low half
    uint32_t Address;       // grows by register 15 after each data access; masked at every use
    uint8_t FillPending;    // bit 0: the next data-port write performs a VRAM fill
    uint8_t VCounter;
    uint8_t HCounter;
    uint8_t DisplayLine;   // active-display line being run, or 0xFF outside the active display
    uint32_t DmaSource;    // DMA source byte address in 68000 space
    uint32_t DmaWordsLeft; // words still to move; non-zero while a 68000-to-VDP transfer is pending
};
extern VdpPortStateRecord VdpPortState;

// The one port write that came while a transfer was pending (the last such write wins); replayed when
// the transfer ends.
struct VdpDeferredWriteRecord {
    uint8_t Pending;
    uint32_t Data;
    uint32_t Offset;
};
extern VdpDeferredWriteRecord VdpDeferredWrite;

// ---- values derived from the registers for the line renderers ------------------------------------------
// Bases are byte offsets into Vram.
struct VdpRenderParamsRecord {
    int CellsPerLine;   // 40 or 32
    int WindowRowCells; // cells per window name-table row: 64 or 32
    uint32_t PlaneABase;
    uint32_t PlaneBBase;
    uint32_t WindowBase;
    uint32_t SpriteTableBase;
    uint32_t SpriteTableLatched; // taken when the active display begins
    uint32_t HScrollBase;
    int PlaneColumns;         // name-table columns per plane row: 32, 64 or 128
    int PlaneRowCells;        // cells from one name-table row to the next: 32, 64, 0 or 128
    uint32_t PlaneHeightMask; // mask of the vertical plane coordinate in pixels
    int WindowLeft;           // window cell columns [WindowLeft, WindowRight)
    int WindowRight;
    int WindowTop; // window lines [WindowTop, WindowBottom)
    int WindowBottom;
    int DisplayHeight; // 224 or 240, latched per frame

    // Working fields of the line renderers.
    int RenderLine;       // display line to draw
    uint8_t DisplayState; // 0 normal, 1 display found disabled, 2 first line after re-enabling
    int SpritesLeft;
    int SpriteCellsLeft;
    int SpriteEntriesLeft;
    int PreviousOnLine;        // sprite entry that follows the last one found on this line; -1 none
    uint8_t AttributeMasks[8]; // indexed by priority x 4 + palette; AND with 0xF0 + colour
};
extern VdpRenderParamsRecord VdpRenderParams;

// ---- ports and registers -------------------------------------------------------------------------------
// Port offset = address AND 0x1E. 0/2 data, 4/6 status (read) or control (write), 8-0x0E H/V counter
// (reads only), 0x10-0x1E the PSG (writes; reads give 0xFFFF).
uint16_t VdpReadPort(uint32_t offset);
void VdpWritePort(uint32_t offset, uint16_t value);
// Applies the side effects of a value already stored in register n (0-31).
void VdpWriteRegister(unsigned n, uint8_t value);
// Rebuilds AccessCode and Address from CommandWords.
void VdpDecodeCommand();
uint16_t VdpReadData();
// One data-port write; the result says whether Address is still inside the destination memory.
bool VdpWriteData(uint16_t value);
void VdpReset();
// Re-derives everything that depends on the registers and CRAM (after a reset or a restored state).
void VdpRefreshState();

// ---- beam counters -------------------------------------------------------------------------------------
// H and V counters, DisplayLine and the blanking bits, from FrameLine and the main 68000's place in the
// line.
void VdpUpdateCounters();
// Takes the per-frame values (sprite table, interlace mode, display height) as the active display begins.
void VdpLatchFrame();

// ---- palette -------------------------------------------------------------------------------------------
// Converts CRAM entry a / 2 (a even, 0-0x7E) into host colours if it changed since its last conversion.
void VdpConvertColour(uint32_t cramAddress);

// ---- line renderers ------------------------------------------------------------------------------------
// Draws display line RenderLine into the LineBuffer record at LineBufferCursor (the record after it is
// working storage); in interlace mode 2 draws both fields, into that record and the one after it.
void VdpRenderLine();
// Draws interlace line 2 x RenderLine + field (0 or 1) into the record at LineBufferCursor.
void VdpRenderInterlaceLine(uint8_t field);
// Closes an active line: blanks its record(s) while the display is off or has just been switched on
// again, and advances LineBufferCursor and LinePaletteCursor.
void VdpEndLine();
// The eight border lines (sixteen records in interlace mode 2) above or below a 224-line display.
void VdpWriteBorderLines();

// ---- DMA -----------------------------------------------------------------------------------------------
// Cost in 68000 cycles of one word, by entry; each table ends with the mark 0xFF. A word to VRAM costs
// twice its entry.
constexpr int kVdpDmaCostEntries = 32;
constexpr uint8_t kVdpDmaCostEnd = 0xFF;
enum VdpDmaCostTableIndex {
    kDmaCostH40Blank = 0,
    kDmaCostH40Active = 1,
    kDmaCostH32Blank = 2,
    kDmaCostH32Active = 3
};
extern const uint8_t VdpDmaCostTables[4][kVdpDmaCostEntries + 1];

// Moves words of the pending 68000-to-VDP transfer until it ends or the main 68000's budget runs out.
void VdpRunDma();
// Runs the pending transfer to its end at once (before a state is saved); leaves CycleCounter at -1.
void VdpFinishDma();

// Sega CD sources of a 68000-to-VDP transfer. The Sega CD machine fills this record when it powers up
// (the Genesis machine does not read it); a missing memory ends a transfer that reads from it.
struct VdpScdDmaSourcesRecord {
    const uint8_t* WordRam1M;                  // two 128 KB banks, bank 1 right after bank 0
    const uint8_t* WordRam2M;                  // 256 KB
    const uint8_t* MemoryMode;                 // the gate array's memory-mode byte: bit 2 1M mode, bit 0 bank
    uint16_t (*CellReadWord)(uint32_t offset); // the 1M cell-image view at 0x220000 + offset
};
extern VdpScdDmaSourcesRecord VdpScdDmaSources;
