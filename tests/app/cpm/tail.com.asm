; Shows the command tail and both FCBs as the CCP left them:
; [tail] d:name-type d:name-type
        org 100h
        ld a,'['
        call putc
        ld hl,80h
        ld b,(hl)
        inc hl
        call putn
        ld a,']'
        call putc
        ld hl,5Ch
        call fcb
        ld hl,6Ch
        call fcb
        jp crlf
fcb:    ld a,' '
        call putc
        ld a,(hl)
        call hexa
        ld a,':'
        call putc
        inc hl
        ld b,8
        call putn
        ld a,'-'
        call putc
        ld b,3
        jp putn
        include "lib.inc"
