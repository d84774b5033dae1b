| A small Sega CD firmware of our own for the machine tests. The main CPU copies the sub CPU's program
| into PRG-RAM, releases the sub CPU and then both step through a protocol over the communication
| registers; every result lands in the status bytes (FF8020-FF802F, read by the main CPU at A12020).
|   A12020 = 0x11  sub CPU running          A12021 = 0x22  2M Word RAM exchange done
|   A12022         level-2 interrupts taken A12023         timer interrupts taken
|   A12024-2B      the font unit's pixels   A1202C         stamp interrupts taken
|   A1202D = 0x33  1M switch done           A1202E-2F      the word the sub CPU read from its 1M bank
|   A12012-13      the word the main CPU read back from Word RAM after the exchange
        .org    0
        .long   0x00FFFE00
        .long   main_start
        .org    0x78
        .long   main_vint
        .org    0x200
main_start:
        move.w  #0x2700, %sr
        lea     0xC00004, %a0
        move.w  #0x8164, (%a0)          | display and frame interrupts on
        lea     sub_base(%pc), %a1
        lea     0x020000, %a2
        move.w  #(sub_end - sub_base) / 2 - 1, %d0
copy:   move.w  (%a1)+, (%a2)+
        dbra    %d0, copy
        move.b  #0, 0xA12002            | no write protection
        move.b  #1, 0xA12001            | release the sub CPU
        move.w  #0x2000, %sr
wait_ready:
        cmpi.b  #0x11, 0xA12020
        bne.s   wait_ready
        move.w  #0x1234, 0x200000       | Word RAM is the main CPU's after reset
        move.b  #2, 0xA12003            | hand it to the sub CPU (DMNA)
        move.b  #1, 0xA12010
wait_exchange:
        cmpi.b  #0x22, 0xA12021
        bne.s   wait_exchange
wait_ret:
        btst    #0, 0xA12003
        beq.s   wait_ret
        move.w  0x200002, 0xA12012
        move.b  #1, 0xA12000            | level 2 on the sub CPU
main_idle:
        bra.s   main_idle
main_vint:
        rte

        .align  2
sub_base:
        .long   0x0007F000
        .long   sub_start - sub_base
        .org    sub_base + 0x64
        .long   sub_stamp_irq - sub_base  | level 1
        .long   sub_level2_irq - sub_base | level 2
        .long   sub_timer_irq - sub_base  | level 3
        .org    sub_base + 0x200
sub_start:
        move.w  #0x2700, %sr
        lea     0xFF8000, %a0
        move.b  #0x0E, 0x33(%a0)        | levels 1, 2 and 3
        move.w  #0x2000, %sr
        move.b  #0x11, 0x20(%a0)
sub_wait_command:
        cmpi.b  #1, 0x10(%a0)
        bne.s   sub_wait_command
        cmpi.w  #0x1234, 0x80000
        bne.s   sub_skip_write
        move.w  #0x5678, 0x80002
sub_skip_write:
        move.b  #1, 0x03(%a0)           | give Word RAM back (RET)
        move.b  #0x22, 0x21(%a0)
        | the font unit
        move.b  #0x21, 0x4D(%a0)
        move.b  #0xA5, 0x4E(%a0)
        move.b  #0xC3, 0x4F(%a0)
        move.l  0x50(%a0), 0x24(%a0)
        move.l  0x54(%a0), 0x28(%a0)
        | PCM: a square wave of 16 bytes in bank 0, looped, channel 0 at full volume
        lea     0xFF0000, %a1
        move.b  #0x00, 0x0F(%a1)        | sounding off, wave bank 0
        lea     0xFF2001, %a2
        moveq   #7, %d0
pcm_fill:
        move.b  #0x7F, (%a2)
        move.b  #0x7F, 2(%a2)
        move.b  #0xFE, 4(%a2)            | sign bit set, magnitude 0x7E
        move.b  #0xFE, 6(%a2)
        addq.l  #8, %a2
        dbra    %d0, pcm_fill
        move.b  #0xFF, (%a2)            | loop marker after 32 bytes
        move.b  #0x40, 0x0F(%a1)        | select channel 0
        move.b  #0xFF, 0x01(%a1)        | ENV
        move.b  #0xFF, 0x03(%a1)        | PAN
        move.b  #0x00, 0x05(%a1)        | FD low
        move.b  #0x08, 0x07(%a1)        | FD high: 0x0800
        move.b  #0x00, 0x09(%a1)        | LS
        move.b  #0x00, 0x0B(%a1)
        move.b  #0x00, 0x0D(%a1)        | ST
        move.b  #0xC0, 0x0F(%a1)        | sounding on
        move.b  #0xFE, 0x11(%a1)        | channel 0 on
        | the timer: 100 ticks of 30.72 us
        move.b  #100, 0x31(%a0)
        | the stamp unit: stamp 1 (16x16, every pixel pair 1, 2) at map cell (0, 0)
        lea     0x80080, %a1            | stamp 1 data at Word RAM byte 128
        moveq   #31, %d0
stamp_fill:
        move.l  #0x12121212, (%a1)+
        dbra    %d0, stamp_fill
        move.w  #1, 0x81000             | map at byte 0x1000
        lea     0x82000, %a1            | trace table at byte 0x2000
        moveq   #0, %d1
        moveq   #7, %d0
trace_fill:
        move.w  #0, (%a1)+              | X start
        move.w  %d1, (%a1)+             | Y start, line n in eighths of a pixel
        move.w  #0x0800, (%a1)+         | dX: one pixel
        move.w  #0, (%a1)+              | dY
        addq.w  #8, %d1
        dbra    %d0, trace_fill
        move.b  #0, 0x59(%a0)           | 256 map, 16x16 stamps, no repeat
        move.w  #0x0400, 0x5A(%a0)      | map base 0x1000 / 4
        move.b  #0, 0x5D(%a0)           | buffer one cell high
        move.w  #0x0C00, 0x5E(%a0)      | buffer at byte 0x3000
        move.b  #0, 0x61(%a0)
        move.w  #16, 0x62(%a0)          | H
        move.b  #8, 0x65(%a0)           | V: 16 x 8 >> 7 = 1 line
        move.w  #0x0800, 0x66(%a0)      | trace at 0x2000 / 4; starts the unit
sub_wait_stamp:
        tst.b   0x2C(%a0)
        beq.s   sub_wait_stamp
        | switch to the 1M layout with RET 0: the sub CPU gets bank 1, the odd words
        move.b  #0x04, 0x03(%a0)
        move.w  0xC0000, 0x2E(%a0)
        move.b  #0x33, 0x2D(%a0)
sub_idle:
        bra.s   sub_idle
sub_stamp_irq:
        addq.b  #1, 0xFF802C
        rte
sub_level2_irq:
        addq.b  #1, 0xFF8022
        rte
sub_timer_irq:
        addq.b  #1, 0xFF8023
        rte
        .align  2
sub_end:
