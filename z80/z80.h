// z80/z80.h: the Z80 core as the machines, the state files and the tests see it.
#pragma once
#include <array>
#include <cstdint>

// The single register record. Each register slot holds its pair in the low 16 bits, the first-named
// register in bits 8-15; the high 16 bits are not part of the register and are ignored.
struct Z80ContextRecord {
    uint32_t AF; // A and F; held by the run while it lasts
    uint32_t BC;
    uint32_t DE;
    uint32_t HL;
    uint32_t IX;
    uint32_t IY;
    uint32_t Pc; // a Z80 address; valid between runs only
    uint32_t SP;
    uint32_t AltAF;
    uint32_t AltBC;
    uint32_t AltDE;
    uint32_t AltHL;
    uint8_t Iff1;          // 0 or 1: the maskable interrupt is accepted only while set
    uint8_t Iff2;          // 0 or 1: kept across an NMI, copied back by RETN
    uint8_t InterruptMode; // 0-2, stored only: the IRQ always enters at 0x0038
    uint8_t I;
    uint8_t R;                // rotated left by one bit (bit 0 holds R's bit 7); held by the run
    uint8_t InterruptLines;   // Z80IrqLine, Z80NmiLine and their clear-on-acceptance bits
    int32_t CycleBudget;      // T-states left in the slice; the run ends once it is negative
    int32_t CyclesAfterSlice; // T-states of the line after this slice; machines and hooks only
};
extern Z80ContextRecord Z80Context;

// Bits of Z80Context.InterruptLines.
constexpr uint8_t Z80IrqLine = 0x01;
constexpr uint8_t Z80NmiLine = 0x02;
constexpr uint8_t Z80IrqClearOnAccept = 0x10;
constexpr uint8_t Z80NmiClearOnAccept = 0x20;

// The flag byte F.
constexpr uint8_t Z80FlagC = 0x01;
constexpr uint8_t Z80FlagN = 0x02;
constexpr uint8_t Z80FlagPV = 0x04;
constexpr uint8_t Z80FlagX = 0x08;
constexpr uint8_t Z80FlagH = 0x10;
constexpr uint8_t Z80FlagY = 0x20;
constexpr uint8_t Z80FlagZ = 0x40;
constexpr uint8_t Z80FlagS = 0x80;

// The eight hooks the running machine installs. Addresses carry 16 bits; port numbers carry the whole
// 16-bit address bus (A x 256 + n, or BC). The word hooks move little-endian words.
//
// Code is fetched straight out of host memory through AddressToPointer. The core relies on this much of
// it: every aligned Z80AddressPage-byte page of the Z80 address space is held in that many contiguous
// bytes of host memory. The core never reads outside the page that a translation pointed into: where
// sequential execution or a relative jump leaves the page it translates the new address again, and an
// instruction that straddles a page end is fetched byte by byte through AddressToPointer.
struct Z80HandlerTableRecord {
    uint8_t (*read8)(uint16_t address);
    void (*write8)(uint16_t address, uint8_t value);
    uint16_t (*read16)(uint16_t address);
    void (*write16)(uint16_t address, uint16_t value);
    uint8_t (*portIn)(uint16_t port);
    void (*portOut)(uint16_t port, uint8_t value);
    uint16_t (*PointerToAddress)(const uint8_t* pointer);
    const uint8_t* (*AddressToPointer)(uint16_t address);
};
extern Z80HandlerTableRecord Z80HandlerTable;

constexpr uint32_t Z80AddressPage = 0x400;
constexpr int Z80PageCount = 0x10000 / Z80AddressPage;

// The pages of plain memory the running machine declares, so that the core reads, writes and fetches
// them without a hook call; every page left null goes through the hooks as before. A page is declared
// only where the hooks would do nothing else for it:
// - Read[n]: the page's bytes, where read8 and read16 at its addresses only return them;
// - Write[n]: where write8 and write16 at its addresses only store into these bytes (they may be the
//   Read bytes or elsewhere). A page whose writes are ignored (ROM) points at Z80WriteSink;
// - Fetch[n]: the bytes AddressToPointer gives for the page's first address, where PointerToAddress
//   maps every byte of the page back to its own address.
// The declaration belongs to the hook set in Owner: a run that finds other hooks installed clears it
// (every page through the hooks) and takes it over for them. A machine re-declares a page whenever
// what backs it changes, also from inside a hook during a run; the core reads the table at every access.
struct Z80MemoryPagesRecord {
    Z80HandlerTableRecord Owner;
    const uint8_t* Read[Z80PageCount];
    uint8_t* Write[Z80PageCount];
    const uint8_t* Fetch[Z80PageCount];
};
extern Z80MemoryPagesRecord Z80MemoryPages;
// Writes to a ROM page land here and are never read.
extern uint8_t Z80WriteSink[Z80AddressPage];
// Every page through the hooks, the declaration owned by the hooks installed now.
void Z80ClearPages();
// Whether the declaration belongs to the hooks installed now.
bool Z80PagesOwned();

// Flag tables: INC and DEC by result (carry clear), DAA by A + 256 C + 512 N + 1024 H (new F x 256 + new A).
extern const std::array<uint8_t, 256> Z80IncFlags;
extern const std::array<uint8_t, 256> Z80DecFlags;
extern const std::array<uint16_t, 2048> Z80DaaTable;

// InterruptLines = 0, SP = AF = 0xFFFF, Pc = 0, Iff1 = Iff2 = 0; nothing else changes.
void Z80Reset();
// Runs instructions until CycleBudget is negative; the overrun stays in CycleBudget.
void Z80Run();
