; Reads lines (BDOS 10, room for 20) and shows each between brackets,
; until an empty one. A tab in the prompt shows the tab expansion.
        org 100h
next:   ld de,prompt
        call print
        ld de,buffer
        ld c,10
        call bdos
        ld a,'['
        call putc
        ld hl,buffer+1
        ld b,(hl)
        inc hl
        call putn
        ld a,']'
        call putc
        call crlf
        ld a,(buffer+1)
        or a
        jr nz,next
        ret
prompt: db '>',9,'$'
buffer: db 20
        ds 22
        include "lib.inc"
