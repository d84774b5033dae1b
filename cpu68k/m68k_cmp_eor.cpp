#include "cpu68k/m68k_internal.h"

namespace m68k {

void InstallCmpEor(M68kOpHandler*) {}

} // namespace m68k
