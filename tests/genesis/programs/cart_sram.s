| Writes a pattern into the cartridge's save RAM and reads it back, as a game keeps its saves there.
| First one byte of 0xEE is written at the first address and read back into 0xFF0004 (the window may
| still show ROM); then, when asked, 1 is written to the save-memory control register 0xA130F1 (read
| back into 0xFF0005); then `count` bytes first, first + 0x35, ... go to address, address + stride, ...
| and are read back into 0xFF0010 onwards. The word 0x600D at 0xFF0000 marks the end.
| Patched by the test: 0x200 the first address (long), 0x204 the stride (word), 0x206 the count (word,
| 1-256), 0x208 the first value, 0x209 nonzero to map the save memory through 0xA130F1.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x200
address: .long  0x200001
stride: .word   2
count:  .word   1
first:  .byte   0
map:    .byte   0
        .org    0x240
start:
        move.w  #0x2700, %sr
        movea.l address, %a0
        move.b  #0xEE, (%a0)
        move.b  (%a0), 0xFF0004
        tst.b   map
        beq.s   1f
        move.b  #1, 0xA130F1
        move.b  0xA130F1, 0xFF0005
1:      move.w  stride, %d2
        move.w  count, %d1
        subq.w  #1, %d1
        move.w  %d1, %d3
        move.b  first, %d0
        movea.l %a0, %a1
2:      move.b  %d0, (%a1)
        addi.b  #0x35, %d0
        adda.w  %d2, %a1
        dbra    %d3, 2b
        lea     0xFF0010, %a1
3:      move.b  (%a0), (%a1)+
        adda.w  %d2, %a0
        dbra    %d1, 3b
        move.w  #0x600D, 0xFF0000
idle:   bra.s   idle
