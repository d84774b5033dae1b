| Reads a pad port in the frame interrupt the way a game reads a 6-button pad: TH is made an output
| through the port's control register (0xA10009 or 0xA1000B), then each step writes a TH level to the
| data register (0xA10003 or 0xA10005), waits a little and reads the register back. The bytes of each
| frame go to 0xFF0010 onwards; the word at 0xFF0000 counts the frames read.
| Patched by the test: 0x200 the port (0 or 1), 0x201 the number of steps (1-60), 0x202.. the byte
| written at each step.
        .org    0
        .long   0x00FFFE00              | stack
        .long   start
        .org    0x78
        .long   vint                    | level 6
        .org    0x200
port:   .byte   0
steps:  .byte   2
writes: .byte   0x40, 0x00
        .org    0x240
start:
        move.w  #0x2700, %sr
        move.w  #0x8164, 0xC00004       | register 1: display, frame interrupts on
        moveq   #0, %d0
        move.b  port, %d0
        add.w   %d0, %d0
        lea     0xA10003, %a2
        adda.w  %d0, %a2                | the port's data register
        move.b  #0x40, 6(%a2)           | its control register: TH an output
        clr.w   0xFF0000
        move.w  #0x2000, %sr
idle:   bra.s   idle

vint:   movem.l %d1-%d2/%a0-%a1, -(%sp)
        lea     writes, %a0
        lea     0xFF0010, %a1
        moveq   #0, %d1
        move.b  steps, %d1
        subq.w  #1, %d1
1:      move.b  (%a0)+, (%a2)           | TH high or low
        moveq   #3, %d2
2:      dbra    %d2, 2b                 | let the pad's outputs settle
        move.b  (%a2), (%a1)+
        dbra    %d1, 1b
        addq.w  #1, 0xFF0000
        movem.l (%sp)+, %d1-%d2/%a0-%a1
        rte
