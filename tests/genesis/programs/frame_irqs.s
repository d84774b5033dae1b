| Counts frame interrupts (level 6) at 0xFF0000 and line interrupts (level 4) at 0xFF0004, and keeps
| the V counter that each line interrupt's handler reads, in order, from 0xFF0100.
| The line-interrupt interval comes from the byte at 0x200 of the cartridge, patched by the test.
        .org    0
        .long   0x00FFFE00              | stack
        .long   start
        .org    0x70
        .long   hint                    | level 4
        .org    0x78
        .long   vint                    | level 6
        .org    0x200
interval:
        .byte   0x10, 0
start:
        move.w  #0x2700, %sr
        lea     0xC00004, %a0
        move.w  #0x8014, (%a0)          | register 0: line interrupts on
        move.w  #0x8164, (%a0)          | register 1: display, frame interrupts on
        moveq   #0, %d0
        move.b  interval, %d0
        ori.w   #0x8A00, %d0
        move.w  %d0, (%a0)              | register 10: the interval
        clr.l   0xFF0000
        clr.l   0xFF0004
        lea     0xFF0100, %a1
        move.w  #0x2000, %sr
idle:   bra.s   idle
vint:   addq.l  #1, 0xFF0000
        rte
hint:   move.b  0xC00008, (%a1)+        | V counter
        addq.l  #1, 0xFF0004
        rte
