#include "common/host_cpu.h"

namespace {
bool Withheld = false;
} // namespace

bool HostCpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code has
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has && !Withheld;
#else
    return false;
#endif
}

void HostCpuWithholdAvx2(bool withheld) {
    Withheld = withheld;
}
