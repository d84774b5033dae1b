// The direct pages of the Sega CD's three CPUs: the memory that the maps give plainly, mapped for the
// cores, and re-mapped from inside the register write that moves, protects or hands it over, so that
// the next access after the write already reaches the memory the hooks would give.
#include "common/shared_state.h"
#include "cpu68k/m68k.h"
#include "genesis/gen_machine.h"
#include "genesis/genesis_memory.h"
#include "segacd/scd_machine.h"
#include "z80/z80.h"

uint8_t ScdDirectPages = 1;

namespace {

constexpr unsigned kAll = M68kPageRead | M68kPageWrite | M68kPageFetch;
constexpr uint32_t kMainWordRam = 0x200000; // 0x200000-0x23FFFF
constexpr uint32_t kSubWordRam = 0x080000;  // 0x080000-0x0DFFFF, the 1M bank at 0x0C0000
constexpr uint32_t kSubWordRamSize = 0x60000;

bool MemoriesHeld() {
    return RomImage && PrgRam && WordRam1M && WordRam2M && WorkRam;
}

// Pages are mapped only for the Sega CD's own hooks, which the core takes the block addresses from.
bool MainReady() {
    return ScdDirectPages && MemoriesHeld() && M68kMainCpu.Handlers.read8 == ScdMainReadByte &&
           M68kMainCpu.Handlers.PointerToAddress == ScdMainPointerToAddress;
}

bool SubReady() {
    return ScdDirectPages && MemoriesHeld() && M68kSubCpu.Handlers.read8 == ScdSubReadByte &&
           M68kSubCpu.Handlers.PointerToAddress == ScdSubPointerToAddress;
}

void MapPrgRamWindow() {
    if (MainReady()) M68kMapPages(M68kMainCpu, 0x020000, 0x20000, ScdPrgRamWindow(), 0x20000, kAll);
}

// The sub CPU writes PRG-RAM directly from the first page wholly above the protected bytes.
void MapPrgRamProtection() {
    if (!SubReady()) return;
    const uint32_t free = (ScdPrgRamProtectedBytes() + M68kPageSize - 1) & ~(M68kPageSize - 1);
    M68kUnmapPages(M68kSubCpu, 0, free, M68kPageWrite);
    if (free < kPrgRamBytes)
        M68kMapPages(M68kSubCpu, free, kPrgRamBytes - free, PrgRam + free, kPrgRamBytes - free,
                     M68kPageWrite);
}

// In 2M, Word RAM belongs to the main CPU while RET is set and to the sub CPU while it is clear; the other
// CPU's accesses take the hooks. In 1M each CPU has its own bank; the cell and dot images stay on the
// hooks.
void MapWordRam() {
    const uint8_t mode = GateArrayMainRegisters[3];
    const bool oneMeg = mode & kScdMode1M;
    if (MainReady()) {
        M68kUnmapPages(M68kMainCpu, kMainWordRam, kWordRam2MBytes, kAll);
        if (oneMeg)
            M68kMapPages(M68kMainCpu, kMainWordRam, kWordRam1MBankBytes, ScdMainBank(), kWordRam1MBankBytes,
                         kAll);
        else if (mode & kScdRet)
            M68kMapPages(M68kMainCpu, kMainWordRam, kWordRam2MBytes, WordRam2M, kWordRam2MBytes, kAll);
    }
    if (SubReady()) {
        M68kUnmapPages(M68kSubCpu, kSubWordRam, kSubWordRamSize, kAll);
        if (oneMeg)
            M68kMapPages(M68kSubCpu, 0x0C0000, kWordRam1MBankBytes, ScdSubBank(), kWordRam1MBankBytes, kAll);
        else if (!(mode & kScdRet))
            M68kMapPages(M68kSubCpu, kSubWordRam, kSubWordRamSize, WordRam2M, kWordRam2MBytes, kAll);
    }
}

} // namespace

void ScdMapRegisterPages() {
    MapPrgRamWindow();
    MapPrgRamProtection();
    MapWordRam();
}

void ScdMapPages() {
    if (MainReady()) {
        M68kMapPages(M68kMainCpu, 0x000000, kScdBiosBytes, RomImage, kScdBiosBytes,
                     M68kPageRead | M68kPageFetch);
        M68kMapPages(M68kMainCpu, 0xE00000, 0x200000, WorkRam, kWorkRamSize, kAll);
    }
    if (SubReady())
        M68kMapPages(M68kSubCpu, 0, kPrgRamBytes, PrgRam, kPrgRamBytes, M68kPageRead | M68kPageFetch);
    ScdMapRegisterPages();
    if (ScdDirectPages)
        GenDeclareZ80RamPages();
    else
        Z80ClearPages();
}

// Whatever hooks are installed: no page may outlive the memory it points into.
void ScdUnmapPages() {
    M68kUnmapPages(M68kMainCpu, 0, 0x1000000, kAll);
    M68kUnmapPages(M68kSubCpu, 0, 0x1000000, kAll);
    Z80ClearPages();
}
