#!/usr/bin/env bash
# A run started inside the program window, in a real terminal: after F4 (run to
# the cursor line) and after Ctrl-F9 (Go, stopped with Enter) the window still
# has the keys and its double frame is whole: no edge of the trace window beside
# it, no symbols marker in its bottom edge.
# Usage: run_in_window_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

top="╔════════════Пpогpамма════════════╗"
bottom="╚═[3]═════════════════════════════╝"

# Every row from 2 to 21 has the double edge on both sides of the listing.
expect_whole_frame() {
    wait_for "$top"
    wait_for "$bottom"
    for n in $(seq 2 21); do
        row "$n" | LC_ALL=C.UTF-8 grep -qE '^│.{14}│.{20}║.{33}║' || fail "row $n: $(row "$n")"
    done
}

start "$work"
wait_for " Модель Z80 "

# Empty memory is all nops: the fifth line is 0004.
keys M-3
wait_for "$top"
keys Down Down Down Down F4
wait_for "PC=0004"
expect_whole_frame
# The window still reads the keys: Down moves its cursor on.
keys Down F4
wait_for "PC=0005"
expect_whole_frame

# Ctrl-F9, Enter at the start address, and Enter stops the endless nops.
keys C-F9
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for "Останов"
keys Enter
wait_gone "Останов"
expect_whole_frame

keys Escape
wait_for "┴─[3]─────────────────F3:[Sym Off]┴"
leave
echo "e2e run inside the program window: all passed"
