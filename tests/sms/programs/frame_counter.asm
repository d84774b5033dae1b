; Counts the VDP's interrupts and the pause button's NMIs in RAM while its main loop writes a
; running count to VRAM and the PSG.
;   0xC010 frame interrupts (16 bits), 0xC012 all interrupts (16 bits), 0xC014 NMIs, 0xC016 loop count.
; The bytes at 0x0100 hold the values for VDP registers 0, 1 and 10 (tests patch them).
    org 0
    di
    im 1
    ld sp, 0xdff0
    jp main

    ds 0x38 - $
irq:
    push af
    push hl
    in a, (0xbf)
    bit 7, a
    jr z, counted
    ld hl, (0xc010)
    inc hl
    ld (0xc010), hl
counted:
    ld hl, (0xc012)
    inc hl
    ld (0xc012), hl
    pop hl
    pop af
    ei
    reti

    ds 0x66 - $
nmi:
    push af
    ld a, (0xc014)
    inc a
    ld (0xc014), a
    pop af
    retn

    ds 0x100 - $
params:
    db 0x00, 0x20, 0xff
main:
    ld hl, params
    ld a, (hl)
    out (0xbf), a
    ld a, 0x80
    out (0xbf), a
    inc hl
    ld a, (hl)
    out (0xbf), a
    ld a, 0x81
    out (0xbf), a
    inc hl
    ld a, (hl)
    out (0xbf), a
    ld a, 0x8a
    out (0xbf), a
    ld a, 0x00
    out (0xbf), a
    ld a, 0x40
    out (0xbf), a
    ld a, 0x90
    out (0x7f), a
    ei
loop:
    ld hl, (0xc016)
    inc hl
    ld (0xc016), hl
    ld a, l
    out (0xbe), a
    and 0x0f
    or 0x80
    out (0x7f), a
    jr loop
