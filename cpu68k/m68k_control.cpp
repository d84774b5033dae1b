// Program control and system instructions.
#include "cpu68k/m68k_internal.h"

namespace m68k {
namespace {

void Nop(M68kCpu& c, uint32_t) { Charge<4>(c); }

} // namespace

void InstallProgramControl(M68kOpHandler* table) { table[0x4E71] = Nop; }

} // namespace m68k
