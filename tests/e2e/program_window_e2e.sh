#!/usr/bin/env bash
# The program window in a real terminal: Alt-3 gives it the focus, an
# instruction typed into the instruction field of the first line is assembled
# over the bytes that follow it, and Ins puts the breakpoint marker on a line.
# Usage: program_window_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

start "$work"
wait_for " Модель Z80 "
wait_for "│ 0001 00          nop            │"

keys M-3
wait_for "╔════════════Пpогpамма════════════╗"
# Empty memory: every line is a one-byte nop. Two bytes over lines 1 and 2.
keys C-Right
keys -l "LD A,5"
wait_for "║ 0000 00          LD A,5         ║"
keys Down
wait_for "║ 0000 3E 05       ld   A,05      ║"
wait_for "║ 0002 00          nop            ║"
pane_text | grep -qF " 0001 00 " && fail "line 0001 still listed"

# The cursor is on 0002 now; Ins marks it, again clears it.
keys IC
wait_for "║►0002 00          nop            ║"
keys IC
wait_for "║ 0002 00          nop            ║"
keys IC

# Esc gives the focus back: the single frame and the window marker return.
keys Escape
wait_for "┴─[3]─────────────────F3:[Sym Off]┴"
wait_for "│►0002 00          nop            │"

leave
echo "e2e program window: all passed"
