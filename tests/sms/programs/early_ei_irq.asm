; An interrupt routine that enables interrupts before it reads the VDP's status, as some SG-1000
; programs have it. The VDP holds its request until the status is read, so the routine is entered again
; after its first instruction, without end, and its return addresses fill the RAM. DE counts the
; entries, HL the status reads.
; The program sets up Graphics I with the interrupt off, waits past the next frame's interrupt flag,
; then enables the interrupt and halts.
    org 0
    di
    im 1
    ld sp, 0xdff0
    jp main

    ds 0x38 - $
irq:
    ei
    inc de                      ; the one instruction that runs before a held request is taken again
    di
    push af
    in a, (0xbf)
    inc hl
    pop af
    ei
    reti

    ds 0x100 - $
main:
    ld de, 0
    ld hl, 0
    ld a, 0x00                  ; register 0: Graphics I
    out (0xbf), a
    ld a, 0x80
    out (0xbf), a
    ld a, 0xc0                  ; register 1: display on, interrupt off
    out (0xbf), a
    ld a, 0x81
    out (0xbf), a
    ld bc, 0x0a00               ; about 66,000 T-states: past line 1 of the next frame
wait:
    dec bc
    ld a, b
    or c
    jr nz, wait
    ld a, 0xe0                  ; register 1: display on, interrupt on
    out (0xbf), a
    ld a, 0x81
    out (0xbf), a
    ei
idle:
    halt
    jr idle
