| A small Sega CD firmware of our own that reads the disc. The main CPU copies the sub CPU's program into
| PRG-RAM and releases it; the sub CPU plays the data track from LBA 16, takes one decoded sector (header
| and data) by DMA into PRG-RAM at 0x40000 and the next one by host-data reads into 0x50000, then plays
| audio track 2 (at 00:06:00). FF8020 = 0x44 when done; FF8021 = the controller's mode byte after the
| last host read.
        .org    0
        .long   0x00FFFE00
        .long   main_start
        .org    0x200
main_start:
        move.w  #0x2700, %sr
        lea     sub_base(%pc), %a1
        lea     0x020000, %a2
        move.w  #(sub_end - sub_base) / 2 - 1, %d0
copy:   move.w  (%a1)+, (%a2)+
        dbra    %d0, copy
        move.b  #0, 0xA12002            | no write protection
        move.b  #1, 0xA12001            | release the sub CPU
main_idle:
        bra.s   main_idle

        .align  2
sub_base:
        .long   0x0007F000
        .long   sub_start - sub_base
        .org    sub_base + 0x200
sub_start:
        move.w  #0x2700, %sr
        lea     0xFF8000, %a0
        move.b  #1, 0x05(%a0)           | IFCTRL: decoder interrupt flag, data output
        move.b  #0x22, 0x07(%a0)
        move.b  #10, 0x05(%a0)          | CTRL0: decoder on, write sectors
        move.b  #0x84, 0x07(%a0)
        lea     play16(%pc), %a1
        bsr     send_command
        bsr     wait_sector             | PT in d1
        move.b  #5, 0x04(%a0)           | destination PRG-RAM
        move.b  #0x80, 0x0A(%a0)        | DMA address 0x8000: byte 0x40000
        move.b  #0x00, 0x0B(%a0)
        bsr     start_transfer
wait_dma:
        btst    #7, 0x04(%a0)           | EDT
        beq.s   wait_dma
        bsr     wait_sector
        move.b  #3, 0x04(%a0)           | destination: the sub CPU's host data
        bsr     start_transfer
wait_dsr:
        btst    #6, 0x04(%a0)           | DSR
        beq.s   wait_dsr
        lea     0x50000, %a2
        move.w  #1025, %d0
host_read:
        move.w  0x08(%a0), (%a2)+
        dbra    %d0, host_read
        move.b  0x04(%a0), 0x21(%a0)
        lea     play_track2(%pc), %a1
        bsr     send_command
        move.b  #0x44, 0x20(%a0)
sub_idle:
        bra.s   sub_idle

| Waits for a decoded sector, reads its start PT into d1 and acknowledges it by reading STAT3.
wait_sector:
        move.b  #1, 0x05(%a0)
        move.b  0x07(%a0), %d0          | IFSTAT
        btst    #5, %d0
        bne.s   wait_sector
        moveq   #0, %d1
        moveq   #0, %d2
        move.b  #8, 0x05(%a0)
        move.b  0x07(%a0), %d1          | PTL
        move.b  0x07(%a0), %d2          | PTH
        lsl.w   #8, %d2
        or.w    %d2, %d1
        move.b  #15, 0x05(%a0)
        move.b  0x07(%a0), %d0          | STAT3
        rts

| 2052 bytes (header and data) from PT (d1), then the trigger.
start_transfer:
        move.b  #2, 0x05(%a0)
        move.b  #0x03, 0x07(%a0)        | DBCL
        move.b  #0x08, 0x07(%a0)        | DBCH
        move.b  %d1, 0x07(%a0)          | DACL
        move.w  %d1, %d2
        lsr.w   #8, %d2
        move.b  %d2, 0x07(%a0)          | DACH
        move.b  #0, 0x07(%a0)           | DTTRG
        rts

| The ten command nibbles at a1 into FF8042-FF804B; the last write runs the command.
send_command:
        lea     0x42(%a0), %a2
        moveq   #9, %d0
send_loop:
        move.b  (%a1)+, (%a2)+
        dbra    %d0, send_loop
        rts

play16:         .byte   3, 0, 0, 0, 0, 2, 1, 6, 0, 0
play_track2:    .byte   3, 0, 0, 0, 0, 6, 0, 0, 0, 0
        .align  2
sub_end:
