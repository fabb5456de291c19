; Random access on the file of the first FCB, made new: writes record 10,
; shows the size, reads record 5 (a gap), 20 (past the end, same extent)
; and 300 (past the last extent), then record 10 again and the sequential
; read after it; shows each result.
        org 100h
        ld de,5Ch
        ld c,19
        call bdos
        ld de,5Ch
        ld c,22
        call bdos
        call hexa
        ld hl,80h       ; record 10 holds 'R' x 128
        ld b,128
fill:   ld (hl),'R'
        inc hl
        djnz fill
        ld hl,10
        ld c,34
        call rnd
        ld de,5Ch
        ld c,35
        call bdos
        ld a,(5Ch+33)
        call hexa
        ld hl,5
        ld c,33
        call rnd
        ld a,(80h)
        call hexa
        ld hl,20
        ld c,33
        call rnd
        ld hl,300
        ld c,33
        call rnd
        ld hl,10
        ld c,33
        call rnd
        ld a,(80h)
        call putc
        ld de,5Ch       ; sequential from where the random read was
        ld c,20
        call bdos
        call hexa
        ld a,(80h)
        call putc
        ld de,5Ch
        ld c,20
        call bdos
        call hexa
        jp crlf
rnd:    ld (5Ch+33),hl
        xor a
        ld (5Ch+35),a
        ld de,5Ch
        call bdos
        push af
        ld a,' '
        call putc
        pop af
        jp hexa
        include "lib.inc"
