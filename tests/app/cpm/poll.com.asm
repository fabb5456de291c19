; Prints 50 lines, looking for a break key (BDOS 11) after each, as many
; programs do; a key ends it early.
        org 100h
        ld b,50
loop:   ld de,text
        call print
        push bc
        ld c,11
        call bdos
        pop bc
        or a
        jr nz,key
        djnz loop
        ret
key:    ld de,broken
        jp print
text:   db 'line',13,10,'$'
broken: db 'break',13,10,'$'
        include "lib.inc"
