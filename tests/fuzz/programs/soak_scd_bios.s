| A small Sega CD firmware of our own for the soak (talo_soak segacd): both CPUs loop for ever, steered by
| pad 1, and keep every unit of the machine busy.
| The main CPU reads pad 1, shows it through the VDP (a colour, VRAM words, a DMA from Word RAM each
| frame), passes the pad byte to the sub CPU in its communication flag (A1200E), drains the host-data
| transfers meant for it (A12008), touches Word RAM and hands it back whenever the sub CPU returns it in
| the 2M layout. Its frame interrupt raises the sub CPU's level 2.
| The sub CPU, round after round: plays the data track at LBA 16 + the pad byte and takes the decoded
| sector by DMA into PRG-RAM, Word RAM or PCM wave RAM, or by its own or the main CPU's host-data reads,
| each in turn; sounds a PCM channel on the wave; swaps the 1M banks of Word RAM and every 16th round
| returns it to the main CPU in the 2M layout; writes the backup RAM, the font unit and the timer; every
| 8th round plays the audio track for half a second and every 16th opens the tray, closes it again and
| reads the table of contents. FF8020-FF8021 count the rounds.
        .org    0
        .long   0x00FFFE00
        .long   main_start
        .org    0x78
        .long   main_vint
        .org    0x200
main_start:
        move.w  #0x2700, %sr
        lea     0xC00004, %a5
        move.w  #0x8174, (%a5)          | display, frame interrupt and DMA on
        move.w  #0x8F02, (%a5)          | auto-increment 2
        lea     sub_base(%pc), %a1
        lea     0x020000, %a2
        move.w  #(sub_end - sub_base) / 2 - 1, %d0
copy:   move.w  (%a1)+, (%a2)+
        dbra    %d0, copy
        move.b  #0x40, 0xA10009         | pad 1: TH is an output
        move.b  #0, 0xA12002            | no write protection
        move.b  #1, 0xA12001            | release the sub CPU
        moveq   #0, %d7                 | the frame the loop last saw
        move.w  #0x2000, %sr
main_loop:
        move.b  #0x40, 0xA10003
        nop
        move.b  0xA10003, %d1           | TH high: C B Right Left Down Up
        move.b  #0x00, 0xA10003
        nop
        move.b  0xA10003, %d2           | TH low: Start A 0 0 Down Up
        andi.b  #0x3F, %d1
        andi.b  #0x30, %d2
        lsl.b   #2, %d2
        or.b    %d2, %d1
        not.b   %d1                     | pressed buttons as ones
        move.b  %d1, 0xA1200E
        move.w  0xA12008, %d3           | host data, when the transfer is the main CPU's
        move.b  0xA12004, %d4           | the data controller's mode
        addq.w  #1, %d0
        move.l  #0xC0000000, (%a5)      | CRAM 0: the pad's colour
        move.w  %d1, -4(%a5)
        move.l  #0x40000000, (%a5)      | VRAM 0
        move.w  %d0, -4(%a5)
        move.w  %d3, -4(%a5)
        btst    #2, 0xA12003
        bne.s   main_1m
        btst    #0, 0xA12003            | 2M with RET: Word RAM is the main CPU's
        beq.s   main_frame
        move.w  %d0, 0x200000
        move.b  %d1, 0x23FFFF
        move.b  #2, 0xA12003            | hand it back to the sub CPU (DMNA)
        bra.s   main_frame
main_1m:
        move.w  %d0, 0x200000           | the main CPU's 1M bank
        move.b  %d1, 0x21FFFF
        move.w  0x220000, %d3           | and its cell image
main_frame:
        move.w  0xFFF000, %d4           | frames counted by the frame interrupt
        cmp.w   %d4, %d7
        beq     main_loop
        move.w  %d4, %d7
        move.w  #0x9340, (%a5)          | DMA of 0x40 words from Word RAM to VRAM 0x8000
        move.w  #0x9400, (%a5)
        move.w  #0x9500, (%a5)
        move.w  #0x9600, (%a5)
        move.w  #0x9710, (%a5)          | from 0x200000, or on odd frames the cell image at 0x220000
        btst    #0, %d7
        beq.s   main_dma
        move.w  #0x9711, (%a5)
main_dma:
        move.l  #0x40000082, (%a5)
        bra     main_loop
main_vint:
        move.b  #1, 0xA12000            | level 2 on the sub CPU
        addq.w  #1, 0xFFF000
        rte

        .align  2
sub_base:
        .long   0x0007F000
        .long   sub_start - sub_base
        .org    sub_base + 0x68
        .long   sub_level2 - sub_base   | level 2
        .long   sub_timer - sub_base    | level 3
        .org    sub_base + 0x200
sub_start:
        move.w  #0x2700, %sr
        lea     0xFF8000, %a0
        lea     0xFF0000, %a4           | PCM
        move.b  #0x0C, 0x33(%a0)        | levels 2 and 3
        move.b  #1, 0x05(%a0)           | IFCTRL: decoder interrupt flag, data output
        move.b  #0x22, 0x07(%a0)
        move.b  #10, 0x05(%a0)          | CTRL0: decoder on, write sectors
        move.b  #0x84, 0x07(%a0)
        move.b  #0x04, 0x03(%a0)        | Word RAM in the 1M layout
        moveq   #0, %d6                 | rounds
        move.w  #0x2000, %sr
round:
        move.w  %d6, 0x20(%a0)
        moveq   #0, %d3
        move.b  0x0E(%a0), %d3          | the pad byte
        move.w  %d3, %d0
        addi.w  #16, %d0
        bsr     play_lba
        bsr     wait_sector
        tst.w   %d0
        bne     after_read              | no sector came
        moveq   #0, %d0
        move.w  %d6, %d0
        divu    #5, %d0
        swap    %d0                     | round mod 5: the destination
        tst.w   %d0
        beq.s   to_prg
        cmpi.w  #1, %d0
        beq.s   to_word
        cmpi.w  #2, %d0
        beq.s   to_pcm
        cmpi.w  #3, %d0
        beq.s   to_sub_host
        move.b  #2, 0x04(%a0)           | the main CPU's host data
        bsr     start_transfer
        bra     wait_end
to_prg:
        move.b  #5, 0x04(%a0)
        move.b  #0x80, 0x0A(%a0)        | DMA address 0x8000: byte 0x40000
        move.b  #0x00, 0x0B(%a0)
        bsr     start_transfer
        bra     wait_end
to_word:
        move.b  #7, 0x04(%a0)
        move.b  %d3, %d0
        andi.b  #0x3F, %d0              | up to the bank's end, and past it
        move.b  %d0, 0x0A(%a0)
        move.b  #0x00, 0x0B(%a0)
        bsr     start_transfer
        bra     wait_end
to_pcm:
        move.b  %d3, %d0
        andi.b  #0x0F, %d0
        ori.b   #0x80, %d0
        move.b  %d0, 0x0F(%a4)          | sounding on, wave bank from the pad
        move.b  #4, 0x04(%a0)
        move.b  #0x00, 0x0A(%a0)
        move.b  %d3, 0x0B(%a0)
        bsr     start_transfer
        bra     wait_end
to_sub_host:
        move.b  #3, 0x04(%a0)
        bsr     start_transfer
        move.l  #0x40000, %d5
wait_dsr:
        btst    #6, 0x04(%a0)           | DSR
        bne.s   host_ready
        subq.l  #1, %d5
        bne.s   wait_dsr
        bra     after_read
host_ready:
        lea     0x50000, %a2
        move.w  #1025, %d0
host_read:
        move.w  0x08(%a0), (%a2)+
        dbra    %d0, host_read
        bra     after_read
wait_end:
        move.l  #0x40000, %d5
wait_edt:
        btst    #7, 0x04(%a0)           | EDT
        bne     after_read
        subq.l  #1, %d5
        bne.s   wait_edt
after_read:
        | PCM: channel (round mod 8) on the wave, rate, volume and start from the pad
        move.b  %d6, %d0
        andi.b  #7, %d0
        ori.b   #0xC0, %d0
        move.b  %d0, 0x0F(%a4)          | sounding on, channel select
        move.b  %d3, 0x01(%a4)          | ENV
        move.b  #0xFF, 0x03(%a4)        | PAN
        move.b  %d3, 0x05(%a4)          | FD
        move.b  #0x08, 0x07(%a4)
        move.b  #0x00, 0x09(%a4)        | LS
        move.b  %d3, 0x0B(%a4)
        move.b  %d3, 0x0D(%a4)          | ST
        move.b  %d3, %d0
        not.b   %d0
        move.b  %d0, 0x11(%a4)          | channels on where the pad bit is set
        move.b  %d3, 0x2001(%a4)        | wave RAM: a byte and a loop marker
        move.b  #0xFF, 0x3FFF(%a4)
        | Word RAM: swap the 1M banks; every 16th round hand it to the main CPU in the 2M layout and
        | take it back in the 1M layout once the main CPU returned it
        move.b  0x03(%a0), %d0
        move.w  %d6, %d1
        andi.w  #15, %d1
        btst    #2, %d0
        beq.s   in_2m
        move.w  %d6, 0x0C0000           | the sub CPU's 1M bank
        move.b  %d3, 0x080001           | and its dot image
        cmpi.w  #10, %d1
        bne.s   swap_1m
        move.b  #0x01, 0x03(%a0)        | the 2M layout, Word RAM to the main CPU (RET)
        bra.s   swapped
swap_1m:
        eori.b  #1, %d0
        andi.b  #0x05, %d0
        move.b  %d0, 0x03(%a0)          | the other bank (RET)
        bra.s   swapped
in_2m:
        btst    #1, %d0                 | DMNA: the main CPU gave it back
        beq.s   swapped
        move.w  0x80000, 0x80002
        move.b  #0x04, 0x03(%a0)        | back to the 1M layout
swapped:
        | the backup RAM, the font unit, the timer
        move.w  %d6, %d0
        andi.w  #0x0FFF, %d0
        add.w   %d0, %d0
        lea     0xFE0001, %a2
        move.b  %d3, 0(%a2,%d0.w)
        move.b  %d3, 0x4E(%a0)
        move.w  0x50(%a0), %d0
        move.b  %d3, 0x31(%a0)
        | every 8th round, half a second of the audio track at 00:06:00 + 3 x the pad byte
        move.w  %d6, %d0
        andi.w  #7, %d0
        cmpi.w  #4, %d0
        bne.s   no_audio
        move.w  %d3, %d0
        mulu    #3, %d0
        addi.w  #300, %d0
        bsr     play_lba
        moveq   #30, %d0
        bsr     wait_frames
no_audio:
        | every 16th round from the 6th, the tray opened and closed, then the table of contents
        move.w  %d6, %d0
        andi.w  #15, %d0
        cmpi.w  #6, %d0
        bne.s   no_tray
        lea     cmd_stop(%pc), %a1
        bsr     send_command
        lea     cmd_open(%pc), %a1
        bsr     send_command
        moveq   #20, %d0
        bsr     wait_frames
        lea     cmd_close(%pc), %a1
        bsr     send_command
        moveq   #5, %d0
        bsr     wait_frames
        lea     cmd_toc(%pc), %a1
        bsr     send_command
        moveq   #5, %d0
        bsr     wait_frames
no_tray:
        addq.w  #1, %d6
        bra     round

| Plays from LBA d0: the play command with the position in minutes, seconds and frames (BCD nibbles).
play_lba:
        andi.l  #0xFFFF, %d0
        addi.w  #150, %d0
        divu    #75, %d0                | seconds in the low word, the frame in the high
        move.l  %d0, %d1
        swap    %d1
        andi.l  #0xFFFF, %d0
        divu    #60, %d0                | minutes in the low word, seconds in the high
        move.l  %d0, %d2
        swap    %d2
        move.b  #3, 0x42(%a0)
        move.b  #0, 0x43(%a0)
        lea     0x44(%a0), %a2
        bsr.s   put_bcd
        move.w  %d2, %d0
        bsr.s   put_bcd
        move.w  %d1, %d0
        bsr.s   put_bcd
        move.b  #0, 0x4A(%a0)
        move.b  #0, 0x4B(%a0)           | runs the command
        rts
| d0.w (0-99) as two nibbles at (a2)+.
put_bcd:
        andi.l  #0xFFFF, %d0
        divu    #10, %d0
        move.b  %d0, (%a2)+
        swap    %d0
        move.b  %d0, (%a2)+
        rts

| Waits for a decoded sector, reads its start PT into d1 and acknowledges it by reading STAT3.
| d0 = 0 when one came, -1 after about a second without.
wait_sector:
        move.l  #0x40000, %d5
ws_loop:
        move.b  #1, 0x05(%a0)
        move.b  0x07(%a0), %d0          | IFSTAT
        btst    #5, %d0
        beq.s   ws_got
        subq.l  #1, %d5
        bne.s   ws_loop
        moveq   #-1, %d0
        rts
ws_got:
        moveq   #0, %d1
        moveq   #0, %d2
        move.b  #8, 0x05(%a0)
        move.b  0x07(%a0), %d1          | PTL
        move.b  0x07(%a0), %d2          | PTH
        lsl.w   #8, %d2
        or.w    %d2, %d1
        move.b  #15, 0x05(%a0)
        move.b  0x07(%a0), %d0          | STAT3
        moveq   #0, %d0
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

| Waits for d0 more level-2 interrupts (frames), or about three seconds.
wait_frames:
        add.w   0x7F800, %d0
        move.l  #0x100000, %d5
wf_loop:
        move.w  0x7F800, %d1
        sub.w   %d0, %d1
        bpl.s   wf_done
        subq.l  #1, %d5
        bne.s   wf_loop
wf_done:
        rts

| The ten command nibbles at a1 into FF8042-FF804B; the last write runs the command.
send_command:
        lea     0x42(%a0), %a2
        moveq   #9, %d0
send_loop:
        move.b  (%a1)+, (%a2)+
        dbra    %d0, send_loop
        rts

sub_level2:
        addq.w  #1, 0x7F800
        rte
sub_timer:
        addq.w  #1, 0x7F802
        rte

cmd_stop:       .byte   1, 0, 0, 0, 0, 0, 0, 0, 0, 0
cmd_open:       .byte   13, 0, 0, 0, 0, 0, 0, 0, 0, 0
cmd_close:      .byte   12, 0, 0, 0, 0, 0, 0, 0, 0, 0
cmd_toc:        .byte   2, 0, 0, 4, 0, 0, 0, 0, 0, 0
        .align  2
sub_end:
