// segacd/cdc.h: the CD data controller: it stores the sectors the drive delivers into its 16 KB buffer with
// their header, reports through status registers and interrupt level 5, and moves buffered data to the sub
// CPU's memories by DMA (one piece per scan line) or word by word through the host data registers.
#pragma once
#include <cstdint>

// Write registers, by their internal address.
enum CdcWriteIndex : uint8_t {
    kCdcIfctrl = 1,
    kCdcDbcl = 2,
    kCdcDbch = 3,
    kCdcDacl = 4,
    kCdcDach = 5,
    kCdcDttrg = 6,
    kCdcDtack = 7,
    kCdcWal = 8,
    kCdcWah = 9,
    kCdcCtrl0 = 10,
    kCdcCtrl1 = 11,
    kCdcPtl = 12,
    kCdcPth = 13,
    kCdcReset = 15,
};

struct CdcRegistersRecord {
    uint8_t RegisterAddress; // which internal register FF8007 reaches (4 bits)
    uint8_t Mode;            // bits 0-2 destination, bit 6 DSR (data ready), bit 7 EDT (transfer ended)
    uint16_t DmaAddress;     // FF800A (high), FF800B (low)
    uint32_t ReadTracking;   // status registers read since the last decoder interrupt
    uint8_t Write[16];       // write registers 0-15
    uint8_t Ifstat;  // bit 3 no transfer, bit 5 clear: decoder irq pending, bit 6 clear: end irq pending
    uint8_t Head[4]; // BCD minute, second, frame and mode of the current sector
    uint8_t Stat[4]; // status of the last decoded sector
};
extern CdcRegistersRecord CdcRegisters;

constexpr uint32_t kCdcBufferSize = 16384;
extern uint8_t CdcBuffer[kCdcBufferSize];

constexpr uint8_t kCdcModeDsr = 0x40;
constexpr uint8_t kCdcModeEdt = 0x80;
constexpr uint8_t kCdcIfstatNoTransfer = 0x08;
constexpr uint8_t kCdcIfstatDecoderIrq = 0x20;
constexpr uint8_t kCdcIfstatEndIrq = 0x40;

void CdcReset();
// The sub CPU's byte accesses to FF8004-FF800B (address is the full sub-CPU address or its low byte).
void CdcWriteRegister(uint32_t address, uint8_t value);
uint8_t CdcReadRegister(uint32_t address);
void CdcDecodeSector();
void CdcDmaStep();
// Word reads of the host data register: FF8008 by the sub CPU, A12008 by the main CPU.
uint16_t CdcReadHostDataSub();
uint16_t CdcReadHostDataMain();
