// common/host_cpu.h: what the processor the program runs on can do, for the code that has faster forms
// for some instruction sets.
#pragma once

// Whether the host runs AVX2; found once, at the first call.
bool HostCpuHasAvx2();
