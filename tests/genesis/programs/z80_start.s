| Loads a small Z80 program into its RAM, releases the Z80, and lets it store 0x42 at Z80 0x1000
| and count its own loops at 0x1001.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x200
z80code:
        .byte   0x3E, 0x42              | LD A,0x42
        .byte   0x32, 0x00, 0x10        | LD (0x1000),A
        .byte   0x21, 0x01, 0x10        | LD HL,0x1001
loop:   .byte   0x34                    | INC (HL)
        .byte   0x18, 0xFD              | JR loop
z80end:
        .even
start:
        move.w  #0x2700, %sr
        move.w  #0x0100, 0xA11100       | request the Z80 bus
        move.w  #0x0100, 0xA11200       | release the reset (the bus stays requested)
        lea     z80code, %a0
        lea     0xA00000, %a1
        move.w  #z80end-z80code-1, %d0
copy:   move.b  (%a0)+, (%a1)+
        dbra    %d0, copy
        move.w  #0x0000, 0xA11100       | release the bus: the Z80 starts
idle:   bra.s   idle
