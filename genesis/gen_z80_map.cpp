// The Z80's memory map on the Genesis, its bank window onto the 68000 bus, and the bus arbitration
// through which the 68000 stops, starts and resets it.
#include "common/byte_order.h"
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_bus.h"
#include "genesis/gen_machine.h"
#include "genesis/gen_tables.h"
#include "sound/ym2612.h"
#include "z80/z80.h"

namespace {

// A write to the bus or reset line that the Z80 makes through its own bank window must not run or reset
// the Z80 from inside its own instruction: it is recorded, the run is ended after the instruction, and
// the lines are applied there.
bool gZ80InRun = false;
bool gBusUpdateDeferred = false;
int32_t gBudgetAtDeferral = 0;

// Whole 68000 cycles to the end of the line, 0 once the 68000 has used its line up.
int M68kCyclesToLineEnd() {
    const int32_t sum = M68kMainCpu.Context.CycleCounter + M68kMainCpu.Context.CyclesAfterSlice;
    if (sum < 0) return 0;
    const int d = sum >> 16;
    return d < kLineCycles ? d : kLineCycles - 1;
}

void ResetZ80AndYm() {
    Z80Reset();
    Ym2612Reset();
}

// The Z80 RAM and its mirror are plain memory: declared to the core while the Genesis hooks are
// installed, so that only the rest of the map goes through them.
void DeclareZ80Pages() {
    const Z80HandlerTableRecord& h = Z80HandlerTable;
    if (h.read8 != GenZ80Read8 || h.write8 != GenZ80Write8 || h.read16 != GenZ80Read16 ||
        h.write16 != GenZ80Write16 || h.PointerToAddress != GenZ80PointerToAddress ||
        h.AddressToPointer != GenZ80AddressToPointer)
        return;
    GenDeclareZ80RamPages();
}

// Runs the Z80 with its present budget; bus-line writes from inside it are applied at the end of the
// instruction that made them, at the Z80's own place in the line.
void RunZ80Guarded() {
    DeclareZ80Pages();
    for (;;) {
        gZ80InRun = true;
        Z80Run();
        gZ80InRun = false;
        if (!gBusUpdateDeferred) return;
        gBusUpdateDeferred = false;
        // The run was cut short after the writing instruction: give back what was left of the budget.
        Z80Context.CycleBudget = gBudgetAtDeferral + 1 + Z80Context.CycleBudget;
        const bool shouldRun = (Z80ResetLine & 1) && !(Z80BusRequest & 1);
        if (!shouldRun) {
            Z80Running = 0;
            if (!(Z80ResetLine & 1)) ResetZ80AndYm();
            return;
        }
    }
}

} // namespace

// Code is fetched straight from the RAM itself; in the mirror it goes through the hooks, which give its
// addresses as the RAM's own.
void GenDeclareZ80RamPages() {
    if (!Z80Ram || (Z80PagesOwned() && Z80MemoryPages.Read[0] == Z80Ram)) return;
    Z80ClearPages();
    constexpr uint32_t kRamPages = 0x2000 / Z80AddressPage;
    for (uint32_t n = 0; n < 0x4000 / Z80AddressPage; ++n) {
        uint8_t* page = Z80Ram + (n % kRamPages) * Z80AddressPage;
        Z80MemoryPages.Read[n] = page;
        Z80MemoryPages.Write[n] = page;
        if (n < kRamPages) Z80MemoryPages.Fetch[n] = page;
    }
}

uint8_t GenZ80Read8(uint16_t address) {
    return GenBus::Z80Read8<GenM68kRead8>(address);
}

void GenZ80Write8(uint16_t address, uint8_t value) {
    GenBus::Z80Write8<GenM68kWrite8>(address, value);
}

uint16_t GenZ80Read16(uint16_t address) {
    return ReadLe16Via(GenZ80Read8, address);
}

void GenZ80Write16(uint16_t address, uint16_t value) {
    WriteLe16Via(GenZ80Write8, address, value);
}

uint8_t GenZ80PortIn(uint16_t) {
    return 0xFF;
}
void GenZ80PortOut(uint16_t, uint8_t) {}

// Every address fetches from the RAM or its mirror.
const uint8_t* GenZ80AddressToPointer(uint16_t address) {
    return Z80Ram + (address & 0x1FFF);
}
uint16_t GenZ80PointerToAddress(const uint8_t* pointer) {
    return static_cast<uint16_t>((pointer - Z80Ram) & 0x1FFF);
}

void GenZ80LinePosition() {
    int32_t z = Z80Context.CycleBudget + Z80Context.CyclesAfterSlice;
    if (z < 0) z = 0;
    if (z >= kZ80LineCycles) z = kZ80LineCycles - 1;
    AccessCyclesToLineEnd = Z80ToM68kCycles[z];
}

void GenUpdateZ80Bus() {
    if (gZ80InRun) {
        // Inside the Z80's own instruction: end its run there and apply the lines afterwards.
        if (!gBusUpdateDeferred) {
            gBusUpdateDeferred = true;
            gBudgetAtDeferral = Z80Context.CycleBudget;
            Z80Context.CycleBudget = -1;
        }
        return;
    }
    const bool shouldRun = (Z80ResetLine & 1) && !(Z80BusRequest & 1);
    if (shouldRun) {
        if (!Z80Running) {
            Z80Running = 1;
            Z80Context.CycleBudget = M68kToZ80Cycles[M68kCyclesToLineEnd()];
        }
        return;
    }
    if (Z80Running) {
        Z80Running = 0;
        const int32_t z = M68kToZ80Cycles[M68kCyclesToLineEnd()];
        Z80Context.CyclesAfterSlice = z;
        Z80Context.CycleBudget -= z;
        RunZ80Guarded();
    }
    if (!(Z80ResetLine & 1)) ResetZ80AndYm();
}

void GenRunZ80Line() {
    if (!Z80Running) return;
    Z80Context.CyclesAfterSlice = 0;
    RunZ80Guarded();
    Z80Context.CycleBudget = 227;
}
