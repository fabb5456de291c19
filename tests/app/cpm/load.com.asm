; A stand-in for CP/M's LOAD in the README's Makefile: NAME.HEX to NAME.COM.
        include "tool.inc"
from:   db 'HEX'
to:     db 'COM'
