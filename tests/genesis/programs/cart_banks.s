| Switches banks of a cartridge over 4 MB as such a game does, running from slot 0 (bank 0): reads 8
| bytes at `where` into 0xFF0010, writes the first bank number to the bank register, reads the 8 bytes
| again into 0xFF0018, writes the second bank number, reads them into 0xFF0020. The word 0x600D at
| 0xFF0000 marks the end.
| Patched by the test: 0x200 the bank register (long, 0xA130F3-0xA130FF), 0x204 the address read (long,
| inside that register's slot), 0x208 the first bank, 0x209 the second bank.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x200
register: .long 0xA130F3
where:  .long   0x080000
banks:  .byte   1, 1
        .org    0x240
start:
        move.w  #0x2700, %sr
        movea.l register, %a2
        lea     0xFF0010, %a1
        bsr.s   read8
        move.b  banks, (%a2)
        bsr.s   read8
        move.b  banks+1, (%a2)
        bsr.s   read8
        move.w  #0x600D, 0xFF0000
idle:   bra.s   idle

read8:  movea.l where, %a0
        moveq   #7, %d0
1:      move.b  (%a0)+, (%a1)+
        dbra    %d0, 1b
        rts
