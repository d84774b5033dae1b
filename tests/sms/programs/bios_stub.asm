; A small BIOS of our own: marks RAM, then from a stub in RAM enables the cartridge and starts it.
    org 0
    ld sp, 0xdff0
    ld a, 0x42
    ld (0xc100), a
    ld hl, stub
    ld de, 0xc200
    ld bc, stubend - stub
    ldir
    jp 0xc200
stub:
    ld a, 0xab
    out (0x3e), a
    jp 0
stubend:
