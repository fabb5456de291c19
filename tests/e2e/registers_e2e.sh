#!/usr/bin/env bash
# The registers, stack and ports windows of the real binary in tmux (80 x 25):
#   1. Alt-1, a PC typed in: the register shows it and the program listing
#      follows to that address;
#   2. an SP typed in moves the stack window to SP - 2; Alt-4 and two digits
#      overwrite the first stack byte;
#   3. Alt-P opens the ports grid with its one-line key bar; a typed cell stays
#      after Esc and reopening;
#   4. the program still exits through its menu with code 0.
# Usage: registers_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "${1:?usage: registers_e2e.sh path/to/z80model}")
source "$(dirname "$0")/tmux_harness.sh"

start "$work"
wait_for " Модель Z80 "
wait_for "F3:[Sym Off]"

# 1. PC: the listing's first line follows.
keys M-1
wait_for "╔═══Pегистpы═══"
keys 1 2 3 4
wait_for "PC=1234"
wait_for "│ 1234 00          nop            │"
row 3 | grep -qF "│ 1234 00 " || fail "listing does not start at the new PC"
row 3 | grep -qF "║1234 nop " || fail "trace does not end at the new PC"

# 2. SP: the stack window starts two bytes below it.
keys Down 8 0 0 0
wait_for "SP=8000"
wait_for "│7FFE  00│"
row 5 | grep -qF "│8000  00│" || fail "stack line 3 is not SP"
keys M-4
wait_for "╚═[4]════╝"
keys C 3
wait_for "║7FFE  C3║"
keys Escape
wait_for "┴─[4]────┘"

# 3. The ports grid, its key bar, and a cell that keeps its value.
keys M-p
wait_for "Поpты"
wait_for "│║0000 FF FF"
row 23 | grep -qF "пеpемещение куpсоpа" || fail "key bar row 23"
[ -z "$(row 24 | tr -d ' ')" ] || fail "key bar row 24 is not empty"
keys 4 2 Escape
wait_for "Ports"
sleep 0.2
pane_text | grep -qF "Поpты" && fail "ports window still open"
keys M-p
wait_for "│║0000 42 FF"
keys Escape
wait_for "Ports"

# 4. Out through the exit dialog.
sleep 0.2
leave
echo "e2e registers, stack and ports windows: all passed"
