// common/host_cpu.h: what the processor the program runs on can do, for the code that has faster forms
// for some instruction sets.
#pragma once

// Whether the host runs AVX2; found once, at the first call. While withheld (by a test, to reach the
// forms that run without it) the answer is false.
bool HostCpuHasAvx2();
void HostCpuWithholdAvx2(bool withheld);
