; One file call on the FCB at 005C, its number the byte at 0103 (rename
; takes the new name at 006C as the CCP leaves it); shows A.
        org 100h
        jp start
func:   db 19
start:  ld a,(func)
        ld c,a
        ld de,5Ch
        call bdos
        call hexa
        jp crlf
        include "lib.inc"
