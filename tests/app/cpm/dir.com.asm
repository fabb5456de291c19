; Lists the names the FCB at 005C matches (search first, search next), one
; line each, as the directory entry in the DMA record gives them.
        org 100h
        ld c,17
first:  ld de,5Ch
        call bdos
        cp 0FFh
        ret z
        ld l,a          ; the entry: 0080 + 32 * A, its name after the user byte
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld de,81h
        add hl,de
        ld b,11
name:   ld a,(hl)
        and 7Fh
        call putc
        inc hl
        djnz name
        call crlf
        ld c,18
        jr first
        include "lib.inc"
