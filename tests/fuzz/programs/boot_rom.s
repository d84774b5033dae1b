| A Genesis boot ROM of our own, 2 KB at most as the machine maps it: on a console with the lock-out
| register (version bits 0-3 not zero) it writes "SEGA" there, then from a stub in the work RAM it
| unmaps itself and starts the cartridge from its own stack and reset vectors.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x100
start:
        move.w  #0x2700, %sr
        move.b  0xA10001, %d0
        andi.b  #0x0F, %d0
        beq.s   copy_stub
        move.l  #0x53454741, 0xA14000   | "SEGA"
copy_stub:
        lea     stub(%pc), %a0
        lea     0xFF0000, %a1
        moveq   #(stub_end - stub) / 2 - 1, %d0
1:      move.w  (%a0)+, (%a1)+
        dbra    %d0, 1b
        jmp     0xFF0000

stub:   move.b  #1, 0xA14101            | the cartridge in place of this ROM
        movea.l 0.w, %sp
        movea.l 4.w, %a0
        jmp     (%a0)
stub_end:
