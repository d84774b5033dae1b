// cpu68k/m68k.h: the 68000 core as the machines and tests see it.
#pragma once
#include <cstddef>
#include <cstdint>

// The register record of one 68000 instance.
struct M68kContext {
    uint32_t Regs[16];          // D0-D7 then A0-A7; A7 is always the active stack pointer
    uint32_t OtherStackPointer; // USP while S = 1, SSP while S = 0
    uint32_t Pc;                // valid between runs only
    uint16_t Sr;                // high byte always current; low byte only after M68kPackFlags
    uint8_t Flags;              // live condition codes: C 0x01, X 0x02, V 0x08, Z 0x40, N 0x80
    uint8_t SrHighShadow;       // Sr's high byte at the last stack-pointer switch (only bit 5 is examined)
    int32_t CycleCounter;       // remaining budget, signed 16.16 main-CPU cycles
    int32_t CyclesAfterSlice;   // the line's cycles after this slice; machines only
    uint8_t InstanceId;         // 1 main, 2 sub; never read by the core
    uint8_t Stopped;            // 1 while halted by STOP
    uint8_t PendingInterrupts;  // bit n requests level n (1-6); bit 7 holds the bus
    uint8_t AcceptedLevel;      // the level last accepted

    uint32_t& D(unsigned n) { return Regs[n & 7]; }
    uint32_t& A(unsigned n) { return Regs[8 + (n & 7)]; }
};

// Condition-code bits of M68kContext::Flags.
constexpr uint8_t M68kFlagC = 0x01;
constexpr uint8_t M68kFlagX = 0x02;
constexpr uint8_t M68kFlagV = 0x08;
constexpr uint8_t M68kFlagZ = 0x40;
constexpr uint8_t M68kFlagN = 0x80;

// The eight memory hooks of one instance. Addresses arrive unmasked (all 32 bits); the hooks keep the
// 24 address lines and deal with the big-endian byte order of the memory behind them.
struct M68kHandlerTable {
    uint8_t (*read8)(uint32_t address);
    uint16_t (*read16)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write8)(uint32_t address, uint8_t value);
    void (*write16)(uint32_t address, uint16_t value);
    void (*write32)(uint32_t address, uint32_t value);
    const uint8_t* (*AddressToPointer)(uint32_t address);
    uint32_t (*PointerToAddress)(const uint8_t* pointer);
};

// Code fetch runs straight out of host memory. So that no program can make the core read outside a
// block, every block that AddressToPointer can point into is made known to the core as a fetch region,
// and is followed in host memory by M68kFetchGuardBytes readable bytes (an instruction that straddles
// the end reads its extension words from there). Whenever the fetch pointer reaches the end of its
// region, or a branch leaves it, the core translates the address again through the hooks, so code that
// runs off a block or across the edge of mirrored memory continues at the right 68000 address.
// PointerToAddress must accept pointers up to the end of the guard.
struct M68kFetchRegion {
    const uint8_t* Start;
    size_t Size;
};
constexpr size_t M68kFetchGuardBytes = 16;
constexpr int M68kMaxFetchRegions = 8;

// Highest cost in cycles that an instruction can charge (the table of scaled costs covers 0..this).
constexpr int M68kMaxCost = 511;

// Plain memory that the core reaches without the hooks. The 24-bit address space is cut into 256
// pages of 64 KB; for a page that the machine maps (M68kMapPages) the core reads, writes or fetches
// the 68000's big-endian bytes straight from host memory, and calls the hooks only for the pages left
// unmapped (I/O, save memory, anything with side effects or state of its own). A word or long access
// that would run over the end of a mapped page also goes to the hooks.
//
// The tables are indexed by the top 16 bits of the whole 32-bit address, so that an access finds its
// page with one shift, and each entry holds the host address of the page's first byte less the page's
// 32-bit address, so that the host address of a byte is the entry plus the 68000 address. Only the
// rows of addresses whose top byte is 0x00 or 0xFF (addresses as programs form them, zero- or
// sign-extended) are ever filled: an address with any other top byte, which the 68000 ignores, goes
// through the hooks, which see the same memory.
constexpr int M68kPageShift = 16;
constexpr uint32_t M68kPageSize = 1u << M68kPageShift;
constexpr int M68kPageCount = 256;
constexpr int M68kPageTableSize = 65536;
enum M68kPageAccess : unsigned { M68kPageRead = 1, M68kPageWrite = 2, M68kPageFetch = 4 };

// Where code fetched from a block runs: the block's start and end in host memory and the 68000 address
// of its start. SafeEnd lies far enough before the end that a chain of instructions entered below it
// cannot reach the end within the budget a chain is given (M68kCpu::ChainBudget); a jump or branch to
// a point below it needs no further test. AddressBias gives a pointer's 68000 address by one addition
// while the window is Linear (a mapped block); other windows ask PointerToAddress.
struct M68kFetchWindow {
    const uint8_t* Start;
    const uint8_t* End;
    const uint8_t* SafeEnd;
    uintptr_t SafeLength; // SafeEnd - Start
    uint32_t AddressBias; // 68000 address of a pointer p in the window: AddressBias + low 32 bits of p
    bool Linear;
};
constexpr int M68kMaxFetchWindows = 16;

// Entries of M68kCpu::HostFlags.
constexpr uint32_t M68kHostFlagWords = 0xC102;

struct M68kCpu;
// An entry of the opcode table: the instance, the fetch pointer past the opcode, the live cycle counter
// and the opcode word as the host loads its two bytes from memory (in host byte order, so that the
// dispatch needs no swap; the handler swaps it when it reads the opcode's fields). The core passes
// the fetch pointer and the counter in host registers from one instruction to the next; the record
// holds them only between runs.
using M68kOpHandler = void (*)(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t hostWord);

// One instance of the core: its context and hooks, its two parameters, its scaled costs and the
// run-local state of M68kRun.
struct M68kCpu {
    M68kContext Context;

    // Run-local state, next to the registers so that the hot paths reach it with short offsets.
    const uint8_t* FetchPointer;   // next unread instruction word
    const M68kFetchWindow* Window; // the fetch window that FetchPointer lies in
    uint32_t Parked;               // budget held back from the live counter while instructions run
    int32_t UnitsPerByte;          // a lower bound on the counter units any instruction costs per byte of it
    int32_t ChainBudget;           // the most of the counter one chain of instructions runs on
    uint32_t ChainReach; // bytes past which no chain on ChainBudget can run: ChainBudget / UnitsPerByte + 1
    int32_t ChainLeft;   // instructions a chain may still run where calls are not made as jumps
    const uint8_t* HeldFetch; // the fetch pointer of a running chain while a rare call is under way
    uint32_t HeldWord;        // and the opcode word of its instruction
    // X while a chain runs (in bit M68kFlagX); Context.Flags then holds N, Z, V and C only, its other
    // bits meaning nothing. Between runs Context.Flags holds all five.
    uint8_t FlagX;

    M68kHandlerTable Handlers;
    int32_t CycleUnit;             // counter units per 68000 cycle: 65536 main, 40145 sub
    bool TasWriteBack;             // TAS on memory writes the byte back (sub instance only)
    int32_t Cost[M68kMaxCost + 1]; // Cost[n] = n x CycleUnit
    int32_t ShiftCycles[64];       // M68kShiftCycles: 2n x CycleUnit

    M68kFetchRegion Regions[M68kMaxFetchRegions];
    int RegionCount;

    uint32_t StopPc; // address of the STOP that set Context.Stopped

    // The page tables, by the top 16 address bits: the host address of a byte is the entry plus the
    // byte's 68000 address; 0 leaves the page to the hooks. Reads, writes (never set for read-only
    // memory) and fetch, and the window of each fetch page's block.
    uintptr_t ReadPages[M68kPageTableSize];
    uintptr_t WritePages[M68kPageTableSize];
    uintptr_t FetchPages[M68kPageTableSize];
    const M68kFetchWindow* FetchWindows[M68kPageTableSize];
    M68kFetchWindow Windows[M68kMaxFetchWindows]; // the windows of the mapped blocks
    int WindowCount;
    M68kFetchWindow HookWindow; // the window of the last jump through the hooks

    // Small tables the handlers index, kept in the instance so that each is reached from its address:
    // the quick values (M68kQuickTable), the byte steps (M68kStepTable) and the condition codes of the
    // arithmetic, indexed by the host processor's flag word after an add or subtract.
    uint8_t Quick[16]; // at twice the quick field; the odd entries are unused
    uint32_t ByteStep[8];
    uint8_t HostFlags[M68kHostFlagWords];
    // GE, LT, GT and LE (conditions 12-15) for every value of Flags: 1 where the condition holds.
    uint8_t SignedConditions[4][256];

    // The dispatch table (M68kDispatchTable) copied into the instance, so that the next handler is one
    // load from the instance's own address.
    M68kOpHandler Dispatch[65536];
};

extern M68kCpu M68kMainCpu;
extern M68kCpu M68kSubCpu;

// The 65536-entry decoding table, shared by both instances, indexed by the opcode.
extern M68kOpHandler M68kOpcodeTable[65536];
// The same handlers indexed by the opcode word as the host loads it from memory (the dispatch's table).
extern M68kOpHandler M68kDispatchTable[65536];
// Step of a byte access through (An)+ / -(An): 1, except 2 for A7.
extern const uint32_t M68kStepTable[8];
// Value of a 3-bit quick field: 0 stands for 8.
extern const uint8_t M68kQuickTable[8];

// Builds M68kOpcodeTable; idempotent. M68kReset calls it, so machines need not.
void M68kBuildOpcodeTable();

void M68kReset(M68kCpu& cpu);
void M68kRun(M68kCpu& cpu);
void M68kPackFlags(M68kCpu& cpu);
void M68kUnpackFlags(M68kCpu& cpu);

// Declares the blocks that code can be fetched from (see M68kFetchRegion); machines call it when they
// install their hooks. At most M68kMaxFetchRegions are kept. It also unmaps every page, so a machine
// maps its pages after this call, and a machine that maps none has every access go through its hooks.
void M68kSetFetchRegions(M68kCpu& cpu, const M68kFetchRegion* regions, int count);

// Maps the 68000 addresses [address, address + size) (24-bit, whole pages) onto the host block of
// blockSize bytes (a multiple of the page size), repeated every blockSize bytes as a mirror. The
// block must hold the 68000's byte order and, for fetch, be followed by M68kFetchGuardBytes readable
// bytes like a fetch region; the machine promises that the hooks give exactly this memory for these
// addresses (reads, and writes with M68kPageWrite), that AddressToPointer gives its bytes, and that
// PointerToAddress is linear over the block. Call it with the hooks installed: the block's address for
// PointerToAddress is taken from them. Memory the 68000 cannot write is mapped without M68kPageWrite,
// so its writes still reach the hooks.
void M68kMapPages(M68kCpu& cpu, uint32_t address, uint32_t size, uint8_t* block, uint32_t blockSize,
                  unsigned access);
// Sends the pages of [address, address + size) (24-bit, whole pages) back to the hooks for the given
// kinds of access.
void M68kUnmapPages(M68kCpu& cpu, uint32_t address, uint32_t size, unsigned access);
// The host memory a page (0-255) is mapped to for reads, writes or fetch, or null while it is left to
// the hooks.
const uint8_t* M68kReadPage(const M68kCpu& cpu, uint32_t page);
uint8_t* M68kWritePage(const M68kCpu& cpu, uint32_t page);
const uint8_t* M68kFetchPageHost(const M68kCpu& cpu, uint32_t page);
const M68kFetchWindow* M68kFetchPageWindow(const M68kCpu& cpu, uint32_t page);

// Sets the program counter from outside the core between runs (a loaded state, a debugger): also ends
// a STOP, whose halted state belongs to the instruction that was interrupted.
void M68kSetPc(M68kCpu& cpu, uint32_t pc);

// Condition test on the current Flags (code 0-15).
bool M68kTestCondition(const M68kCpu& cpu, unsigned condition);
// Brief-extension-word index address: reads the word at FetchPointer and advances past it.
uint32_t M68kIndexAddress(M68kCpu& cpu, uint32_t base);

// Exception entries. Each builds the short frame and charges 34 cycles in place of the raising instruction's
// cost.
void M68kRaiseException(M68kCpu& cpu, uint32_t vector);
// The three entries that the opcode table holds directly have the table's signature.
void M68kIllegalInstruction(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word);
void M68kLineA(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word);
void M68kLineF(M68kCpu& cpu, const uint8_t* fetch, int32_t counter, uint32_t word);
void M68kPrivilegeViolation(M68kCpu& cpu, uint32_t opcode);
void M68kChkException(M68kCpu& cpu);
void M68kTrapException(M68kCpu& cpu, uint32_t opcode);
void M68kTrapvException(M68kCpu& cpu);
void M68kDivideByZero(M68kCpu& cpu);
// Accepts the highest pending level above the mask, if any (called by the dispatcher).
void M68kCheckInterrupts(M68kCpu& cpu);
