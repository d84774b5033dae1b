// genesis/gen_pads.h: the two controller ports as the 68000 sees their data registers at 0xA10003 and
// 0xA10005, with a 3-button pad, a 6-button pad or nothing in each.
#pragma once
#include <cstdint>

// The I/O area 0xA10000-0xA1001F, one byte per even address; bytes 2 and 4 hold what was last written
// to the data registers of ports 1 and 2, whose bit 6 is the TH line the pad sees. Defined with the
// machine's memories.
extern uint8_t IoRegisters[32];

// Per port: the falling TH edges still to come before a 6-button pad gives its extra buttons, and
// whether the first TH-low read of the extended cycle has been made.
struct IoSixButtonStateRecord {
    uint8_t Counter[2];
    uint8_t SecondRead[2];
};
extern IoSixButtonStateRecord IoSixButtonState;

uint8_t IoReadPort1();
uint8_t IoReadPort2();
void IoWritePort1(uint8_t value);
void IoWritePort2(uint8_t value);

// Starts a new input period: the host calls it each time it rebuilds PadButtons, so a 6-button pad
// answers as a 3-button pad again until the third falling TH edge.
void IoResetSixButtonState();
