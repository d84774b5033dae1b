| A busy Genesis picture and sound for the whole-frame benchmark: both planes of 64 x 32 cells over
| 1024 varied patterns, 64 sprites of assorted sizes moving every frame, both planes scrolling, all six
| FM channels and three PSG tones plus noise sounding, the Z80 running a loop over its RAM, and the
| 68000 busy with a loop over work RAM between frame interrupts.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78
        .long   vint                    | level 6
        .org    0x200
z80code:
        .byte   0x21, 0x00, 0x10        | LD HL,0x1000
        .byte   0x06, 0x00              | LD B,0
1:      .byte   0x7E                    | LD A,(HL)
        .byte   0x80                    | ADD A,B
        .byte   0x77                    | LD (HL),A
        .byte   0x23                    | INC HL
        .byte   0x7C                    | LD A,H
        .byte   0xE6, 0x1F              | AND 0x1F
        .byte   0xF6, 0x10              | OR 0x10
        .byte   0x67                    | LD H,A
        .byte   0x10, 0xF4              | DJNZ 1b
        .byte   0x18, 0xF2              | JR 1b
z80end:
psg:    .byte   0x8E, 0x0F, 0x92        | tone 0: period 254, loud
        .byte   0xA5, 0x0A, 0xB4        | tone 1
        .byte   0xC3, 0x06, 0xD6        | tone 2
        .byte   0xE4, 0xF3              | white noise
psgend:
vdpregs:
        .word   0x8004, 0x8174          | mode 5, display, frame interrupts and DMA on
        .word   0x8230, 0x8407          | plane A at 0xC000, plane B at 0xE000
        .word   0x855C, 0x8B00          | sprites at 0xB800; whole-screen scroll
        .word   0x8C81, 0x8D2B          | H40; horizontal scroll table at 0xAC00
        .word   0x8F02, 0x9001          | step 2; 64 x 32 cells
        .word   0x9100, 0x9200          | no window
vdpend:
        .even
start:
        move.w  #0x2700, %sr
        lea     0xC00004, %a0           | VDP control
        lea     0xC00000, %a1           | VDP data
        lea     vdpregs, %a2
        moveq   #(vdpend-vdpregs)/2-1, %d0
1:      move.w  (%a2)+, (%a0)
        dbra    %d0, 1b

| Patterns 0-1023 (VRAM 0x0000-0x7FFF): pixels from a shift-register sequence.
        move.l  #0x40000000, (%a0)
        move.l  #0x12345678, %d1
        move.w  #0x3FFF, %d0
2:      move.l  %d1, %d2
        lsl.l   #5, %d2
        eor.l   %d2, %d1
        move.l  %d1, %d2
        lsr.l   #7, %d2
        eor.l   %d2, %d1
        move.l  %d1, %d2
        lsl.l   #3, %d2
        eor.l   %d2, %d1
        move.w  %d1, (%a1)
        dbra    %d0, 2b

| Both name tables (0xC000-0xFFFF): every pattern, every palette, flips and some priority.
        move.l  #0x40000003, (%a0)
        move.w  #0x1FFF, %d0
        moveq   #0, %d3
3:      move.w  %d3, %d2
        andi.w  #0xFBFF, %d2
        move.w  %d2, (%a1)
        addi.w  #0x1A7, %d3
        dbra    %d0, 3b

| The sprite table (0xB800): 64 sprites, linked in order, sizes 1x1 to 4x4 cells.
        move.l  #0x78000002, (%a0)
        moveq   #0, %d0
4:      move.w  %d0, %d2
        mulu    #37, %d2
        andi.w  #0xFF, %d2
        addi.w  #128, %d2
        move.w  %d2, (%a1)              | y
        move.w  %d0, %d2
        andi.w  #0x0F, %d2
        lsl.w   #8, %d2
        move.w  %d0, %d3
        addq.w  #1, %d3
        andi.w  #0x3F, %d3              | the last links back to 0
        or.w    %d3, %d2
        move.w  %d2, (%a1)              | size and link
        move.w  %d0, %d2
        mulu    #0x2B3, %d2
        move.w  %d2, (%a1)              | pattern, palette, flips, priority
        move.w  %d0, %d2
        mulu    #53, %d2
        andi.w  #0x1FF, %d2
        addi.w  #64, %d2
        move.w  %d2, (%a1)              | x
        addq.w  #1, %d0
        cmpi.w  #64, %d0
        bne.s   4b

| The palettes.
        move.l  #0xC0000000, (%a0)
        moveq   #63, %d0
        move.w  #0x0246, %d2
5:      move.w  %d2, (%a1)
        addi.w  #0x0132, %d2
        andi.w  #0x0EEE, %d2
        dbra    %d0, 5b

| The PSG.
        lea     psg, %a2
        lea     0xC00011, %a3
        moveq   #psgend-psg-1, %d0
6:      move.b  (%a2)+, (%a3)
        dbra    %d0, 6b

| The YM2612: six voices over the eight algorithms, every operator sounding and held at full level.
        move.w  #0x0100, 0xA11100       | hold the Z80 off the bus
        move.w  #0x0100, 0xA11200       | and out of reset, which also releases the YM2612
        lea     0xA04000, %a3           | part I
        moveq   #0, %d4                 | channel 0-5
7:      move.w  %d4, %d5
        lea     0xA04000, %a3
        cmpi.w  #3, %d5
        blt.s   8f
        subq.w  #3, %d5
        lea     0xA04002, %a3           | part II
8:      moveq   #0, %d6                 | operator slot 0-3
9:      move.w  %d6, %d0
        lsl.w   #2, %d0
        add.w   %d5, %d0                | register offset of the operator
        move.w  %d0, %d1
        addi.w  #0x30, %d1
        move.w  %d6, %d2
        addq.w  #1, %d2
        bsr     ymw                     | multiple
        addi.w  #0x10, %d1
        move.w  %d6, %d2
        lsl.w   #2, %d2
        bsr     ymw                     | total level
        addi.w  #0x10, %d1
        moveq   #0x1F, %d2
        bsr     ymw                     | attack
        addi.w  #0x10, %d1
        moveq   #0, %d2
        bsr     ymw                     | first decay
        addi.w  #0x10, %d1
        bsr     ymw                     | second decay
        addi.w  #0x10, %d1
        moveq   #0x0F, %d2
        bsr     ymw                     | sustain and release
        addq.w  #1, %d6
        cmpi.w  #4, %d6
        bne.s   9b
        move.w  %d5, %d1
        addi.w  #0xB0, %d1
        move.w  %d4, %d2
        andi.w  #7, %d2
        ori.w   #0x18, %d2
        bsr     ymw                     | algorithm and feedback
        addq.w  #4, %d1
        move.w  #0xC0, %d2
        bsr     ymw                     | both speakers
        move.w  %d5, %d1
        addi.w  #0xA4, %d1
        moveq   #0x22, %d2
        bsr     ymw                     | block 4
        subq.w  #4, %d1
        move.w  %d4, %d2
        mulu    #17, %d2
        addi.w  #0x40, %d2
        bsr     ymw                     | frequency
        lea     0xA04000, %a3
        moveq   #0x28, %d1
        move.w  %d4, %d2
        cmpi.w  #3, %d2
        blt.s   10f
        addq.w  #1, %d2
10:     ori.w   #0xF0, %d2
        bsr     ymw                     | key on
        addq.w  #1, %d4
        cmpi.w  #6, %d4
        bne     7b

| The Z80's loop, then the Z80 let go.
        lea     z80code, %a2
        lea     0xA00000, %a3
        move.w  #z80end-z80code-1, %d0
11:     move.b  (%a2)+, (%a3)+
        dbra    %d0, 11b
        move.w  #0x0000, 0xA11100

        moveq   #0, %d7                 | frame count
        move.w  #0x2000, %sr
| The 68000's own work between interrupts.
main:   lea     0xFF1000, %a2
        move.w  #255, %d0
12:     move.w  (%a2), %d1
        add.w   %d6, %d1
        eor.w   %d5, %d1
        move.w  %d1, (%a2)+
        addq.w  #3, %d6
        ror.w   #1, %d5
        dbra    %d0, 12b
        bra.s   main

| One register write to the YM2612 at a3: register d1, value d2.
ymw:    btst    #7, (%a3)
        bne.s   ymw
        move.b  %d1, (%a3)
13:     btst    #7, (%a3)
        bne.s   13b
        move.b  %d2, 1(%a3)
        rts

| Frame interrupt: scroll both planes and move every sprite.
vint:   movem.l %d0-%d2/%a0-%a1, -(%sp)
        addq.w  #1, %d7
        lea     0xC00004, %a0
        lea     0xC00000, %a1
        move.l  #0x6C000002, (%a0)      | horizontal scroll at 0xAC00
        move.w  %d7, %d0
        move.w  %d0, (%a1)
        neg.w   %d0
        move.w  %d0, (%a1)
        move.l  #0x40000010, (%a0)      | vertical scroll
        move.w  %d7, %d0
        lsr.w   #1, %d0
        move.w  %d0, (%a1)
        move.w  %d7, (%a1)
        move.w  #0x8F08, (%a0)          | step 8: the x words of the sprite table
        move.l  #0x78060002, (%a0)
        moveq   #63, %d0
        move.w  %d7, %d2
14:     move.w  %d0, %d1
        mulu    #53, %d1
        add.w   %d2, %d1
        andi.w  #0x1FF, %d1
        move.w  %d1, (%a1)
        dbra    %d0, 14b
        move.w  #0x8F02, (%a0)
        movem.l (%sp)+, %d0-%d2/%a0-%a1
        rte
