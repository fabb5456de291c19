#!/usr/bin/env bash
# The memory window of the real binary in tmux (80 x 25):
#   1. Alt-A opens it on page 0000; typed bytes show in their cells;
#   2. F3 fills 0010-001F with E5, seen in the grid at once;
#   3. Ins on a cell marks it with the breakpoint triangle;
#   4. Esc closes it and the listing shows the typed bytes; the program
#      still exits through its menu with code 0.
# Usage: memory_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "${1:?usage: memory_e2e.sh path/to/z80model}")
source "$(dirname "$0")/tmux_harness.sh"

start "$work"
wait_for " Модель Z80 "
wait_for "F3:[Sym Off]"

# 1. The window and two typed bytes.
keys M-a
wait_for "Память"
wait_for "║0000 00 00 00"
row 23 | grep -qF "F2         F3" || fail "key bar row 23"
row 24 | grep -qF "Стpаница  Заполнение" || fail "key bar row 24"
keys 3 E 0 1
wait_for "║0000 3E 01 00"

# 2. Fill: code, start and end, then OK.
keys F3
wait_for "Заполнение кодом"
keys Down E 5 Enter 0 0 1 0 Enter 0 0 1 F Enter Enter
wait_for "║0010$(printf ' E5%.0s' $(seq 16)) ║"
row 7 | grep -qF "║0020 00 00" || fail "the fill ran past 001F"
pane_text | grep -qF "Заполнение кодом" && fail "fill dialog still open"

# 3. A breakpoint on the cell under the cursor (0002).
keys IC
wait_for "║0000 3E 01►00"

# 4. Back at the menu bar; the listing starts at the cursor cell, then
#    moved back to 0000 it shows the typed instruction.
keys Left Left Escape
wait_for "│ 0000 3E 01       ld   A,01"
pane_text | grep -qF "Память" && fail "memory window still open"
row 4 | grep -qF "│►0002 00 " || fail "listing lacks the breakpoint marker"

sleep 0.2
leave
echo "e2e memory window: all passed"
