#!/bin/sh
# Rebuilds the example program files from their sources with pasmo
# (apt-get install pasmo). Run from anywhere; writes next to this script.
set -eu
cd "$(dirname "$0")"

# hello: Intel HEX, and the labels in the symbol-file layout the debugger reads
# (names after a "$$" line, values as four hex digits and "H").
pasmo --hex hello.asm hello.hex hello.pasmo-sym
{
    printf 'Symbols of hello.asm\r\n$$\r\n'
    awk '$2 == "EQU" { v = $3; sub(/H$/, "", v); printf "%s %sH\r\n", $1, substr(v, length(v) - 3) }' \
        hello.pasmo-sym
} > hello.sym
rm -f hello.pasmo-sym

# count: a listing with line numbers, addresses, code bytes and labels.
pasmo -d count.asm count.tmp | awk -f pasmo_to_lst.awk - count.asm > count.lst
rm -f count.tmp

# sum: a plain binary image, loaded at 0000h.
pasmo --bin sum.asm sum.bin
