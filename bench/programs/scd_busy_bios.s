| A busy Sega CD for the whole-frame benchmark: the main CPU copies a program into PRG-RAM, releases the
| sub CPU and then runs a loop over work RAM with the display on; the sub CPU starts all eight PCM
| channels on looped waves at different rates and runs a loop over PRG-RAM and Word RAM, taking a timer
| interrupt every few lines.
        .org    0
        .long   0x00FFFE00
        .long   main_start
        .org    0x78
        .long   main_vint
        .org    0x200
main_start:
        move.w  #0x2700, %sr
        lea     0xC00004, %a0
        move.w  #0x8164, (%a0)
        lea     sub_base(%pc), %a1
        lea     0x020000, %a2
        move.w  #(sub_end - sub_base) / 2 - 1, %d0
copy:   move.w  (%a1)+, (%a2)+
        dbra    %d0, copy
        move.b  #1, 0xA12001
        move.w  #0x2000, %sr
main_loop:
        lea     0xFF0000, %a3
        move.w  #0x0FFF, %d1
1:      move.l  (%a3), %d2
        add.l   %d1, %d2
        eor.l   %d1, (%a3)+
        dbra    %d1, 1b
        addq.b  #1, 0xA12010
        bra.s   main_loop
main_vint:
        addq.l  #1, 0xFFFF00
        rte

        .align  2
sub_base:
        .long   0x0007F000
        .long   sub_start - sub_base
        .org    sub_base + 0x6C
        .long   sub_timer_irq - sub_base  | level 3
        .org    sub_base + 0x200
sub_start:
        move.w  #0x2700, %sr
        lea     0xFF8000, %a0
        move.b  #0x08, 0x33(%a0)
        move.b  #20, 0x31(%a0)
        lea     0xFF0000, %a1
        | wave banks 0-7: a ramp of 0x7F bytes each, ending in the loop marker
        moveq   #0, %d3
bank_loop:
        move.b  %d3, 0x0F(%a1)          | sounding off, wave bank d3
        lea     0xFF2001, %a2
        move.w  #0x07FE, %d0
        moveq   #0, %d4
2:      move.b  %d4, (%a2)
        addq.l  #2, %a2
        addq.b  #3, %d4
        andi.b  #0xFE, %d4
        dbra    %d0, 2b
        move.b  #0xFF, (%a2)
        addq.b  #1, %d3
        cmpi.b  #8, %d3
        bne.s   bank_loop
        | eight channels, channel c starting at bank c (ST = c x 16), at rising rates
        moveq   #0, %d3
chan_loop:
        move.b  %d3, %d0
        ori.b   #0x40, %d0
        move.b  %d0, 0x0F(%a1)
        move.b  #0xC0, 0x01(%a1)
        move.b  #0x5A, 0x03(%a1)
        move.b  %d3, %d0
        lsl.b   #2, %d0
        addq.b  #4, %d0
        move.b  #0x00, 0x05(%a1)
        move.b  %d0, 0x07(%a1)          | FD = (4 + 4c) x 256
        move.b  %d3, %d0
        lsl.b   #4, %d0
        move.b  #0x00, 0x09(%a1)
        move.b  %d0, 0x0B(%a1)          | loop start at the bank's start
        move.b  %d0, 0x0D(%a1)          | ST
        addq.b  #1, %d3
        cmpi.b  #8, %d3
        bne.s   chan_loop
        move.b  #0xC0, 0x0F(%a1)
        move.b  #0x00, 0x11(%a1)        | all channels on
        move.w  #0x2000, %sr
sub_loop:
        lea     0x040000, %a3
        lea     0x080000, %a4
        move.w  #0x0FFF, %d1
3:      move.w  (%a3), %d2
        add.w   %d1, %d2
        move.w  %d2, (%a3)+
        move.w  %d2, (%a4)+
        dbra    %d1, 3b
        addq.b  #1, 0x20(%a0)
        bra.s   sub_loop
sub_timer_irq:
        addq.b  #1, 0xFF8021
        rte
        .align  2
sub_end:
