; Calls the BIOS entry whose number is the byte at 0103 through the table
; the word at 0001 points into, with C = 'B' and the stack as BDOS calls
; leave it; then shows A.
        org 100h
        jp start
entry:  db 0
start:  ld hl,(1)
        ld de,-3        ; the table starts at BOOT, one entry before WBOOT
        add hl,de
        ld a,(entry)
        ld b,a
        inc b
        ld de,3
        jr count
step:   add hl,de
count:  djnz step
        ld (go+1),hl
        ld c,'B'
go:     call 0
        call hexa
        ret
        include "lib.inc"
