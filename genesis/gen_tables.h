// genesis/gen_tables.h: the Genesis lookup tables: pixel merging for the line renderers, the H-counter
// tables of the beam counters and the 68000/Z80 cycle conversions. Every table is a pure function of its
// index, rebuilt by GenBuildTables at each power-up. LineStartCycles lives in common/shared_state.h.
#pragma once
#include <cstdint>

// Merge tables, indexed by upper pixel x 256 + lower pixel.
extern uint8_t PlaneMergeTable[65536];
extern uint8_t SpriteMergeTable[65536];
extern uint8_t SpriteMergeShadowTable[65536];

constexpr int kLineCycles = 487; // 68000 cycles per line
// H counter with k 68000 cycles left in the line.
extern uint8_t HCounterTableH40[kLineCycles];
extern uint8_t HCounterTableH32[kLineCycles];
// Z80 cycles in k 68000 cycles, and 68000 cycles in k Z80 cycles.
extern int32_t M68kToZ80Cycles[kLineCycles];
constexpr int kZ80LineCycles = 228;
extern int32_t Z80ToM68kCycles[kZ80LineCycles];

void GenBuildTables();
