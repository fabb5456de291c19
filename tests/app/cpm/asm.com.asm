; A stand-in for CP/M's ASM in the README's Makefile: NAME.ASM to NAME.HEX.
        include "tool.inc"
from:   db 'ASM'
to:     db 'HEX'
