#!/usr/bin/env bash
# A child program and job control, in the real binary under an interactive bash
# (tmux, 80 x 25): the editor of the edit window runs; the debugger is stopped
# from outside (kill -TSTP) and brought back with `fg`. The editor, which touched
# the terminal meanwhile (and stopped on SIGTTOU), must get the terminal again:
# the keys typed then reach it, and the debugger's window comes back after it.
# Usage: child_stop_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

d="$work/project"
mkdir -p "$d"
# The editor: says who its parent is, waits for the test's go, then sets the
# terminal up (as every editor does: from the background that stops it) and
# reads one line.
cat > "$d/ed" <<'SCRIPT'
#!/bin/sh
echo "$PPID" > debugger.pid
echo "EDITING $1"
while [ ! -e go ]; do sleep 0.1; done
stty sane
printf 'TYPE: '
read -r line
echo "$line" > edited
SCRIPT
chmod +x "$d/ed"
echo "        halt" > "$d/prog.asm"

stop
tm new-session -d -s e2e -x 80 -y 25 -c "$d" "bash --norc --noprofile -i"
wait_for "bash"
keys -l "export EDITOR=./ed PS1='sh> '; '$bin'"
keys Enter
wait_for " Модель Z80 "

keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Команда"
keys Tab
keys -l prog.asm
keys Tab Enter
wait_for "EDITING prog.asm"
wait_file "$d/debugger.pid"

# Stopped from another terminal; the shell takes the terminal back.
kill -TSTP "$(cat "$d/debugger.pid")"
wait_for "Stopped"
# The editor now touches the terminal that is not its own, and stops on SIGTTOU.
touch "$d/go"
sleep 0.5
keys -l fg
keys Enter
wait_for "TYPE:"
keys -l hello
keys Enter
wait_file "$d/edited"
[ "$(cat "$d/edited")" = hello ] || fail "the editor read: $(cat "$d/edited")"
# The debugger has the terminal again: its window is back and takes keys.
wait_for "Команда"
keys Escape
wait_gone "Команда"
leave_to_shell

echo "e2e child stop: all passed"
