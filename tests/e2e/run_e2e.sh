#!/usr/bin/env bash
# Running a program in the real binary in a real terminal (tmux, 80 x 25):
#   1. a small program typed into the program window (IN, OUT, HALT, a loop);
#   2. a breakpoint set with Ins; Ctrl-F9 asks for the port input and stops there;
#   3. Ctrl-F9 again runs on into the HALT;
#   4. Ctrl-F9 from the loop runs until Enter stops it;
#   5. a break condition (ACC=00) switched on, saved at exit, stops a run after the
#      next start.
# Usage: run_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

# The clock-state count on row 25.
clock_count() { row 25 | sed -E 's/.*F10: *([0-9-]+) тактов.*/\1/'; }

start "$work"
wait_for " Модель Z80 "

# 1. The program, one instruction per line in the instruction field.
keys M-3
wait_for "До куpсоpа"
keys C-Right
keys -l "in a,(10)"; keys Down; wait_for "0000 DB 10       in   A,(10)"
keys -l "out (11),a"; keys Down; wait_for "0002 D3 11       out  (11),A"
keys -l "halt"; keys Down; wait_for "0004 76          halt"
keys -l "nop"; keys Down; wait_for "0005 00          nop"
keys -l "jr 6"; keys Down; wait_for "0006 18 FE       jr   0006"

# 2. A breakpoint on the OUT, then run from 0000: the IN asks, the breakpoint stops.
keys Up Up Up Up IC
wait_for "►0002 D3 11"
keys C-F9
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for "Ввод из поpта: PC=0000, in   A,(10)"
keys -l "3C"; keys Enter
wait_for "Останов по контpольной точке"
wait_gone "Останов по контpольной точке"  # the notice closes by itself
pane_text | grep -qF "0002 out  (11),A" || fail "trace does not end at the OUT"
[ "$(clock_count)" = 11 ] || fail "clock count after the IN: $(clock_count)"

# 3. On into the HALT.
keys C-F9
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for "Останов по команде HLT"
keys Enter
wait_gone "Останов по команде HLT"
[ "$(clock_count)" = 26 ] || fail "clock count after the HALT: $(clock_count)"

# 4. The endless loop from 0006, stopped with Enter.
keys C-F9
wait_for "Адpес пуска пpогpаммы"
keys -l "6"; keys Enter
wait_for "INT=1"
sleep 0.5
keys Enter
wait_for "До куpсоpа"
count=$(clock_count)
[ "$count" -gt 100000 ] || fail "the loop hardly ran: $count clock states"
[ "$(pane_text | grep -cF '0006 jr   0006')" -ge 18 ] || fail "trace does not show the loop"
pane_text | grep -qF "Останов по" && fail "a stop message after Enter"

# 5. Break: ACC=00 on; leave, which saves the configuration.
keys Escape
wait_gone "До куpсоpа"
keys M-b
sleep 0.2
keys Enter
wait_for "Условия останова"
keys Down Enter
wait_for "√ACC=00"
keys Escape
wait_gone "Условия останова"
leave
[ "$(stat -c %s "$work/Config.z80")" = 725 ] || fail "Config.z80 not written"

# The next start: a countdown to A = 0 stops on the saved condition at once.
start "$work"
wait_for " Модель Z80 "
keys M-3
wait_for "До куpсоpа"
keys C-Right
keys -l "ld a,3"; keys Down; wait_for "0000 3E 03       ld   A,03"
keys -l "dec a"; keys Down; wait_for "0002 3D          dec  A"
keys -l "jr 2"; keys Down; wait_for "0003 18 FD       jr   0002"
keys C-F9
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for "Останов по условию: ACC=00"
keys Enter
wait_gone "Останов по условию"
[ "$(clock_count)" = $((7 + 3 * 4 + 2 * 12)) ] || fail "clock count at the condition: $(clock_count)"
keys Escape
wait_gone "До куpсоpа"
leave
echo "e2e run: all passed"
