#!/usr/bin/env bash
# The screen's output at a real terminal (tmux, 80 x 25):
#   1. every screen update reaches the terminal in one write(): a step keystroke
#      sent alone, and a hundred sent at once, cost at most one write each
#      (counted by strace; skipped with 77 where strace is missing or refused);
#   2. stopped from outside (kill -TSTP) the program gives the terminal back to the
#      shell, and after `fg` the screen is painted whole again and takes keys.
# Usage: terminal_output_e2e.sh path/to/z80model
set -euo pipefail
real=$(readlink -f "$1")
bin=$real
source "$(dirname "$0")/tmux_harness.sh"

# INC A; NOP; JR 0000: 4, 4 and 12 clock states.
loop_hex() { printf ':040000003C0018FCAC\r\n:00000001FF\r\n' > "$1/loop.hex"; }
states_after() {
    local rest=(0 4 8)
    echo $((($1 / 3) * 20 + ${rest[$1 % 3]}))
}
writes_since() { tail -n +"$(($1 + 1))" "$trace" | grep -c '^write(1,' || true; }

# 2 first: it needs nothing but tmux and bash.
d="$work/stop"
mkdir -p "$d"
loop_hex "$d"
stop
tm new-session -d -s e2e -x 80 -y 25 -c "$d" "bash --norc --noprofile -i"
wait_for "bash"
keys -l "PS1='sh> '; '$real' loop.hex"
keys Enter
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: loop.hex"
pid=$(ps -o pid= --ppid "$(tm display -p -t e2e:0.0 '#{pane_pid}')" | head -1 | tr -d ' ')
[ -n "$pid" ] || fail "no debugger process"
kill -TSTP "$pid"
wait_for "Stopped"
[ "$(tm display -p -t e2e:0.0 '#{alternate_on}')" = 0 ] || fail "stopped, the alternate screen is still on"
[ "$(tm display -p -t e2e:0.0 '#{cursor_flag}')" = 1 ] || fail "stopped, the cursor is still hidden"
keys -l fg
keys Enter
wait_for "PC=0000"
wait_gone "Stopped"
[ "$(tm display -p -t e2e:0.0 '#{alternate_on}')" = 1 ] || fail "continued, the alternate screen is not back"
# Every row of the frame is back, not only what changed since.
for r in 1 22 23 25; do
    [ -n "$(row "$r" | tr -d ' ')" ] || fail "row $r blank after fg"
done
keys M-s
wait_for " $(states_after 1) тактов"
wait_for "PC=0001"
leave_to_shell

# 1. Writes per update.
command -v strace >/dev/null || { echo "strace is missing: writes not counted"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: writes not counted"; exit 77; }
d="$work/writes"
mkdir -p "$d"
loop_hex "$d"
trace="$d/trace.txt"
cat > "$work/traced" <<SCRIPT
#!/bin/sh
# The leak checker of a sanitized build cannot run under ptrace.
ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
exec strace -o '$trace' -e trace=write,writev "$real" "\$@"
SCRIPT
chmod +x "$work/traced"
bin="$work/traced"
start "$d" loop.hex
wait_for " Модель Z80 "
# Taking the terminal and the first full screen: a few writes at most.
sleep 0.3
first=$(writes_since 0)
[ "$first" -ge 1 ] && [ "$first" -le 3 ] || fail "$first writes for the first screen"
keys Enter
wait_for "Загpужен файл: loop.hex"
sleep 0.3

from=$(wc -l < "$trace")
for k in $(seq 10); do
    keys M-s
    wait_for " $(states_after "$k") тактов"
done
sleep 0.3
n=$(writes_since "$from")
[ "$n" -ge 1 ] && [ "$n" -le 10 ] || fail "$n writes for 10 steps sent one by one"
grep -q '^writev(1,' "$trace" && fail "writev on the terminal"

from=$(wc -l < "$trace")
steps=()
for _ in $(seq 100); do steps+=(M-s); done
keys "${steps[@]}"
wait_for " $(states_after 110) тактов"
sleep 0.3
n=$(writes_since "$from")
[ "$n" -ge 1 ] && [ "$n" -le 100 ] || fail "$n writes for 100 steps sent at once"
leave

echo "terminal output e2e: all passed"
