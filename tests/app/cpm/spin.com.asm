; Waits for a key with nothing but status calls, first BDOS 11, then
; BDOS 6 FE or BIOS CONST as chosen by the byte at 0103.
        org 100h
        jp start
how:    db 0
start:  ld a,(how)
        or a
        jr nz,notel
wait11: ld c,11
        call bdos
        or a
        jr z,wait11
        ret
notel:  dec a
        jr nz,const
wait6:  ld c,6
        ld e,0FEh
        call bdos
        or a
        jr z,wait6
        ret
const:  ld hl,(1)
        ld de,3         ; CONST follows WBOOT
        add hl,de
        ld (cst+1),hl
waitb:
cst:    call 0
        or a
        jr z,waitb
        ret
        include "lib.inc"
