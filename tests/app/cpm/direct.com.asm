; BDOS 6 in each of its modes: FE status, FF input or 0, FD input, and output.
        org 100h
        ld e,0FEh
        call six
        call hexa       ; FF: a key waits
        ld e,0FFh
        call six
        call putc       ; the key
        ld e,0FDh
        call six
        call putc       ; the next key
        ld e,0FFh
        call six
        call hexa       ; 00: none left
        ld e,0FEh
        call six
        call hexa       ; 00
        ld e,'!'
        call six        ; written as it is
        ld e,0FDh
        call six        ; waits at the end of the input
        ret
six:    ld c,6
        jp bdos
        include "lib.inc"
