#!/usr/bin/env bash
# A hot key that closes a run command's own message box is carried out, in the
# real binary (tmux, 80 x 25): on hello.hex, Alt-Z with nothing to undo shows
# its box; Alt-A closes it and opens the memory window, where F2 A0 Enter Home
# 77 writes 77 at A000. The program's own bytes at 0000 stay as loaded.
# Usage: box_keys_e2e.sh path/to/z80model path/to/examples
set -euo pipefail
bin=$(readlink -f "$1")
examples=$(readlink -f "$2")
source "$(dirname "$0")/tmux_harness.sh"

# The memory window's line for address $1 (4 hex digits) as shown.
grid_line() { pane_text | grep -oE "$1( [0-9A-F]{2}){16}" | head -1; }

d="$work/examples"
mkdir -p "$d"
cp "$examples"/hello.hex "$d/"
start "$d" hello.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: hello.hex"

# The loaded bytes at 0000, to compare with afterwards.
keys M-a
wait_for "Слежение"
before=$(grid_line 0000)
[ -n "$before" ] || fail "no line for 0000 in the memory window"
keys Escape
wait_gone "Слежение"

keys M-z
wait_for "Шаг назад невозможен"
keys M-a
wait_gone "Шаг назад невозможен"
wait_for "Слежение"
keys F2
wait_for "Новая стpаница"
keys -l "A0"; keys Enter
wait_gone "Новая стpаница"
keys Home
keys -l "77"
wait_for "A000 77"

# Back on page 00: nothing of the program was overwritten.
keys F2
wait_for "Новая стpаница"
keys -l "00"; keys Enter
wait_gone "Новая стpаница"
wait_for "0000 "
[ "$(grid_line 0000)" = "$before" ] || fail "0000 changed: was '$before', now '$(grid_line 0000)'"
keys Escape
wait_gone "Слежение"
leave
echo "box keys: ok"
