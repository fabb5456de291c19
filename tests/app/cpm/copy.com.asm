; COPY FROM TO: the file of the first FCB to a new file of the second,
; record by record; says "copied N" (records) or what failed.
        org 100h
        ld hl,6Ch       ; the second name, before the DMA at 0080 overwrites it
        ld de,to
        ld bc,12
        ldir
        ld de,5Ch
        ld c,15
        call bdos
        inc a
        ld de,noopen
        jp z,print
        ld de,to
        ld c,19         ; delete, then make
        call bdos
        ld de,to
        ld c,22
        call bdos
        inc a
        ld de,nomake
        jp z,print
        ld b,0
copy:   push bc
        ld de,5Ch
        ld c,20
        call bdos
        pop bc
        or a
        jr nz,done
        push bc
        ld de,to
        ld c,21
        call bdos
        pop bc
        or a
        ld de,nowrite
        jp nz,print
        inc b
        jr copy
done:   push bc
        ld de,to
        ld c,16
        call bdos
        ld de,5Ch
        ld c,16
        call bdos
        ld de,copied
        call print
        pop bc
        ld a,b
        call hexa
        jp crlf
noopen: db 'no source$'
nomake: db 'cannot make$'
nowrite: db 'write failed$'
copied: db 'copied $'
to:     ds 36
        include "lib.inc"
