| Saves into a serial EEPROM and reads it back the way a game does, bit-banging the two-wire bus
| through the save window: SDA and SCL are both in the byte at 0x200001 (bits 0 and 1, wiring 0), or
| SCL is bit 0 at 0x200000 and SDA bit 0 at 0x200001 (wiring 1). One line changes per write, SDA only
| while SCL is low except in the start and stop conditions.
| The write: start, the address phase, the data bytes, stop. The read: start and, with a device byte
| (modes 1 and 2), a dummy write of the address phase and a second start; then the read byte (mode 0:
| the 7-bit address with the read bit) and `reads` bytes clocked in, each acknowledged but the last.
| The bytes read go to 0xFF0010 onwards; 0xFF0040 onwards logs the line as read at 0x200001: once with
| the bus idle, then at every acknowledge of a byte the program sent. The word 0x600D at 0xFF0000
| marks the end.
| Patched by the test: 0x200 the wiring, 0x201 the addressing mode (0: 7-bit address with R/W; 1:
| device byte with address bits 8-10, one address byte; 2: device byte, two address bytes), 0x202 the
| word address (word), 0x204 the number of data bytes (1-16), 0x205 the number of bytes read back
| (1-16), 0x206.. the data bytes.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x200
wiring: .byte   0
mode:   .byte   0
wordaddr: .word 0
writes: .byte   1
reads:  .byte   1
data:   .byte   0x5A
        .org    0x240
start:
        move.w  #0x2700, %sr
        lea     0x200000, %a5           | the save window
        lea     0xFF0040, %a4           | the line log
        lea     0xFF0010, %a3           | the bytes read back
        moveq   #0, %d6                 | SDA as last written
        moveq   #0, %d7                 | SCL as last written
        moveq   #1, %d0
        bsr     setsda
        moveq   #1, %d0
        bsr     setscl                  | both lines high: the bus is idle
        bsr     getsda
        move.b  %d0, (%a4)+

        bsr     startcond               | the write
        moveq   #0, %d5                 | write
        bsr     addrphase
        lea     data, %a0
        moveq   #0, %d4
        move.b  writes, %d4
        subq.w  #1, %d4
1:      move.b  (%a0)+, %d0
        bsr     sendbyte
        dbra    %d4, 1b
        bsr     stopcond

        bsr     startcond               | the random read
        tst.b   mode
        beq.s   2f
        moveq   #0, %d5
        bsr     addrphase               | the dummy write sets the address
        bsr     startcond
        bsr     devicebyte
        ori.b   #1, %d0
        bsr     sendbyte
        bra.s   3f
2:      moveq   #1, %d5                 | mode 0: the address with the read bit
        bsr     addrphase
3:      moveq   #0, %d4
        move.b  reads, %d4
        subq.w  #1, %d4
4:      moveq   #0, %d0                 | acknowledge every byte but the last
        tst.w   %d4
        bne.s   5f
        moveq   #1, %d0
5:      bsr     recvbyte
        move.b  %d0, (%a3)+
        dbra    %d4, 4b
        bsr     stopcond
        move.w  #0x600D, 0xFF0000
idle:   bra.s   idle

| The device byte of the address in modes 1 and 2, the write bit clear: 1010, the select bits (address
| bits 8-10 in mode 1, 0 in mode 2), R/W.
devicebyte:
        moveq   #0, %d0
        cmpi.b  #1, mode
        bne.s   1f
        move.w  wordaddr, %d0
        lsr.w   #7, %d0
        andi.b  #0x0E, %d0
1:      ori.b   #0xA0, %d0
        rts

| Sends the first byte(s) after a start: mode 0 the address shifted left with R/W = d5; modes 1 and 2
| the device byte with R/W = d5 and the address byte(s), high first.
addrphase:
        tst.b   mode
        bne.s   1f
        move.w  wordaddr, %d0
        add.b   %d0, %d0
        or.b    %d5, %d0
        bra     sendbyte
1:      bsr   devicebyte
        or.b    %d5, %d0
        bsr   sendbyte
        cmpi.b  #2, mode
        bne.s   2f
        move.w  wordaddr, %d0
        lsr.w   #8, %d0
        bsr   sendbyte
2:      move.w  wordaddr, %d0
        bra     sendbyte

| SDA falls while SCL is high; SCL then low.
startcond:
        moveq   #1, %d0
        bsr   setsda
        moveq   #1, %d0
        bsr   setscl
        moveq   #0, %d0
        bsr   setsda
        moveq   #0, %d0
        bra     setscl

| SDA rises while SCL is high.
stopcond:
        moveq   #0, %d0
        bsr   setsda
        moveq   #1, %d0
        bsr   setscl
        moveq   #1, %d0
        bra     setsda

| Sends the byte in d0, bit 7 first, then clocks the EEPROM's acknowledge and logs the line.
sendbyte:
        move.b  %d0, %d2
        moveq   #7, %d3
1:      moveq   #0, %d0
        btst    %d3, %d2
        beq.s   2f
        moveq   #1, %d0
2:      bsr   setsda
        moveq   #1, %d0
        bsr   setscl
        moveq   #0, %d0
        bsr   setscl
        dbra    %d3, 1b
        moveq   #1, %d0                 | release SDA for the acknowledge
        bsr   setsda
        moveq   #1, %d0
        bsr   setscl
        bsr   getsda
        move.b  %d0, (%a4)+
        moveq   #0, %d0
        bra     setscl

| Clocks a byte in, bit 7 first, into d0; then drives the acknowledge level given in d0 (0 ack, 1 not).
recvbyte:
        move.b  %d0, -(%sp)
        moveq   #1, %d0
        bsr   setsda
        moveq   #0, %d2
        moveq   #7, %d3
1:      moveq   #1, %d0
        bsr   setscl
        bsr   getsda
        andi.b  #1, %d0
        add.b   %d2, %d2
        or.b    %d0, %d2
        moveq   #0, %d0
        bsr   setscl
        dbra    %d3, 1b
        move.b  (%sp)+, %d0
        bsr   setsda
        moveq   #1, %d0
        bsr   setscl
        moveq   #0, %d0
        bsr   setscl
        move.b  %d2, %d0
        rts

| The line as the 68000 reads it at 0x200001, into d0.
getsda: move.b  1(%a5), %d0
        rts

| Drive SDA or SCL to the level in d0 (0 or 1).
setsda: move.b  %d0, %d6
        tst.b   wiring
        beq.s   both
        move.b  %d6, 1(%a5)
        bra.s   settle
setscl: move.b  %d0, %d7
        tst.b   wiring
        beq.s   both
        move.b  %d7, (%a5)
        bra.s   settle
both:   move.b  %d7, %d1
        add.b   %d1, %d1
        or.b    %d6, %d1
        move.b  %d1, 1(%a5)
settle: moveq   #2, %d1
1:      dbra    %d1, 1b
        rts
