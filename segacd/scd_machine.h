// segacd/scd_machine.h: the Sega CD machine as the rest of the program sees it: its memories, the gate
// array's two register images, the per-line tick state, power-up and resets, the frame, the memory hooks
// of the three CPUs and the sub-CPU interrupt request.
#pragma once
#include <cstdint>

#include "common/disc_shared.h"

// ---- memories (allocated zero-filled by the first power-up, freed by ScdFreeMemories) ------------------
constexpr uint32_t kScdBiosBytes = 0x20000;       // the part of RomImage the BIOS occupies
constexpr uint32_t kPrgRamBytes = 0x80000;        // 512 KB sub-CPU program RAM
constexpr uint32_t kWordRam2MBytes = 0x40000;     // 256 KB Word RAM, 2M layout
constexpr uint32_t kWordRam1MBankBytes = 0x20000; // one 128 KB bank of the 1M layout
constexpr uint32_t kPcmRamBytes = 0x10000;        // 64 KB wave RAM, 16 banks of 4 KB
extern uint8_t* PrgRam;
extern uint8_t* WordRam2M;
extern uint8_t* WordRam1M; // bank 0, then bank 1
extern uint8_t* PcmRam;

// The open-tray picture from the stored archive ("CDTray.raw") is CdTrayPicture (common/disc_shared.h):
// 96 x 35 bytes, row by row, all zero when the archive holds no such member.
extern uint8_t ScdTrayPictureLoaded; // 1 once the member was read

// ---- gate array ---------------------------------------------------------------------------------------
constexpr uint32_t kGateArrayRegisterCount = 0x200;
extern uint8_t GateArrayMainRegisters[kGateArrayRegisterCount]; // byte n: A12000 + n
extern uint8_t GateArraySubRegisters[kGateArrayRegisterCount];  // byte n: FF8000 + n
// Memory-mode bits of A12003.
constexpr uint8_t kScdRet = 0x01;
constexpr uint8_t kScdDmna = 0x02;
constexpr uint8_t kScdMode1M = 0x04;

void GateArrayReset();
uint8_t GateArrayMainRead(uint32_t offset);
void GateArrayMainWrite(uint32_t offset, uint8_t value);
uint8_t GateArraySubRead(uint32_t offset);
void GateArraySubWrite(uint32_t offset, uint8_t value);
void GateArraySwapWordRamLayout(uint8_t newMode);
void GateArrayExpandFont();
uint8_t GateArrayCellReadByte(uint32_t offset);
uint16_t GateArrayCellReadWord(uint32_t offset);
void GateArrayCellWriteByte(uint32_t offset, uint8_t value);
void GateArrayCellWriteWord(uint32_t offset, uint16_t value);
uint8_t GateArrayDotReadByte(uint32_t offset);
uint16_t GateArrayDotReadWord(uint32_t offset);
void GateArrayDotWriteByte(uint32_t offset, uint8_t value);
void GateArrayDotWriteWord(uint32_t offset, uint16_t value);
// The byte index in a 1M bank of cell-image offset o (0-0x1FFFF).
uint32_t GateArrayCellIndex(uint32_t offset);
// The main and sub CPU's 1M banks under the present RET bit.
uint8_t* ScdMainBank();
uint8_t* ScdSubBank();

// Requests a sub-CPU interrupt: levelMask = 1 << level (levels 1-6); dropped unless FF8033 lets it through.
void GateArrayRequestInterrupt(uint8_t levelMask);

// ---- per-line tick state --------------------------------------------------------------------------------
extern uint32_t StampCountdown;            // scan lines until the stamp unit's interrupt, 0 for none
extern uint32_t GateArrayTimerAccumulator; // 2^-19 units of the 30.72 us timer tick
extern uint32_t GateArrayStopwatch;        // same units, wrapping
extern uint32_t ScdTimerStep;              // one scan line in those units

// ---- the disc side, as the machine reaches it ----------------------------------------------------------
// The drive, the data controller and the disc open are filled in by the disc side; a null entry is
// skipped (a read gives 0), so the machine runs with no disc until they are installed.
struct ScdDiscHooksRecord {
    void (*CddReset)();
    void (*CddTick)();
    void (*CddExecuteCommand)();
    void (*CddaMix)();
    void (*CdcReset)();
    uint8_t (*CdcReadRegister)(uint32_t address);
    void (*CdcWriteRegister)(uint32_t address, uint8_t value);
    void (*CdcDmaStep)();
    uint16_t (*CdcReadHostDataMain)();
    uint16_t (*CdcReadHostDataSub)();
    uint8_t (*CdcMode)();         // the data controller's mode byte, read at A12004
    void (*DiscResetReadAhead)(); // marks the real drive's read-ahead slots empty
    void (*DiscOpen)();
    uint8_t* IdentifyPending; // DiscIdentifyPending
    uint8_t* CddaStep;        // CD-audio frames per output sample
};
extern ScdDiscHooksRecord ScdDiscHooks;

// ---- power-up, resets, the frame -----------------------------------------------------------------------
int ScdPowerUp(uint8_t country, uint8_t rateIndex, int power);
void ScdHardReset();
void ScdSetTimerStep();
void ScdSetRateTables(uint32_t rate, uint32_t frameRate);
void ScdFreeMemories();
void ScdInstallHandlers();
void ScdRunFrame();
void ScdRunSlice(uint32_t slice, uint32_t after);
void ScdRunSliceInterleaved(uint32_t slice, uint32_t after);
void ScdLineTick();
// The sub CPU runs only with its reset released and its bus not requested (A12001 bits 0 and 1).
bool ScdSubCpuRunning();

// ---- the memory hooks -----------------------------------------------------------------------------------
uint8_t ScdMainReadByte(uint32_t address);
uint16_t ScdMainReadWord(uint32_t address);
uint32_t ScdMainReadLong(uint32_t address);
void ScdMainWriteByte(uint32_t address, uint8_t value);
void ScdMainWriteWord(uint32_t address, uint16_t value);
void ScdMainWriteLong(uint32_t address, uint32_t value);
const uint8_t* ScdMainAddressToPointer(uint32_t address);
uint32_t ScdMainPointerToAddress(const uint8_t* pointer);
uint8_t ScdSubReadByte(uint32_t address);
uint16_t ScdSubReadWord(uint32_t address);
uint32_t ScdSubReadLong(uint32_t address);
void ScdSubWriteByte(uint32_t address, uint8_t value);
void ScdSubWriteWord(uint32_t address, uint16_t value);
void ScdSubWriteLong(uint32_t address, uint32_t value);
const uint8_t* ScdSubAddressToPointer(uint32_t address);
uint32_t ScdSubPointerToAddress(const uint8_t* pointer);
uint8_t ScdZ80ReadByte(uint16_t address);
void ScdZ80WriteByte(uint16_t address, uint8_t value);
uint16_t ScdZ80ReadWord(uint16_t address);
void ScdZ80WriteWord(uint16_t address, uint16_t value);

// The main CPU's 128 KB window onto PRG-RAM (the bank in A12003 bits 6-7) and the bytes at the bottom of
// PRG-RAM that the sub CPU cannot write (A12002).
uint8_t* ScdPrgRamWindow();
uint32_t ScdPrgRamProtectedBytes();

// ---- direct pages ---------------------------------------------------------------------------------------
// The plain memory of the three CPUs, mapped for the cores to reach without the hooks: the BIOS (read,
// fetch), the PRG-RAM window, Word RAM in 2M for the CPU that holds it and each CPU's own bank in 1M,
// work RAM, PRG-RAM for the sub CPU (writes only above the protected bytes) and the Z80's RAM. Everything
// else (I/O, the gate array, the cell and dot images, backup RAM, the PCM chip, the Z80's bank window)
// stays on the hooks. ScdInstallHandlers maps them; the gate array re-maps what a register write moves,
// protects or hands over at once, inside that write.
extern uint8_t ScdDirectPages; // 0: no pages, every access through the hooks (1 at start)
void ScdMapPages();
// Re-maps the pages that follow A12002 and A12003: the PRG-RAM window and its protection, and Word RAM.
void ScdMapRegisterPages();
// Every page of both 68000s and the Z80 back on the hooks (before the memories go, whatever hooks are in).
void ScdUnmapPages();

// ---- the stamp unit -------------------------------------------------------------------------------------
void StampRender();
