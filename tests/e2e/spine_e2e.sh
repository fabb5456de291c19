#!/usr/bin/env bash
# Start-up and exit of the real binary in a real terminal (tmux, 80 x 25):
#   1. no Config.z80: the main screen appears; Esc, Enter on "Конец pаботы"
#      ends with code 0, a 725-byte Config.z80 and the terminal restored and clear;
#   2. Ctrl-C inside the exit dialog and inside a value prompt: "Program
#      terminated by user", code 0, no Config.z80, terminal restored;
#   3. a program file named "prog" shows as prog.HEX in the saved configuration;
#   4. started in a 60 x 20 terminal, then enlarged: after the exit (dialog or
#      Ctrl-C) the shell's screen holds none of the debugger's rows.
# Usage: spine_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
work=$(mktemp -d)
# Nothing of the user's own set-up reaches the test.
export HOME="$work/home"
mkdir -p "$HOME"
unset VISUAL EDITOR COMSPEC
session="z80spine$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; echo "--- screen:"; tmux capture-pane -p -t "$session" 2>/dev/null || true; exit 1; }

# Waits up to 10 s for a text on the pane.
wait_for() {
    for _ in $(seq 100); do
        tmux capture-pane -p -t "$session" | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "never saw: $1"
}

wait_file() {
    for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "no $1"
}

# Runs the binary in a fresh directory; afterwards the pane records the exit
# code and the terminal modes, then stays open for inspection.
start() {
    local dir=$1; shift
    mkdir -p "$dir"
    tmux new-session -d -s "$session" -x "${cols:-80}" -y "${rows:-25}" -c "$dir" \
        "${before:-true}; TERM=xterm-256color '$bin' $*; echo \"rc=\$?\" > rc.txt; stty -a > stty.txt; sleep 30"
}

stop() { tmux kill-session -t "$session" 2>/dev/null || true; }

check_terminal_restored() {
    local dir=$1
    wait_file "$dir/stty.txt"
    grep -qE '(^| )icanon( |$)' "$dir/stty.txt" || fail "terminal left without icanon"
    grep -qE '(^| )echo( |$)' "$dir/stty.txt" || fail "terminal left without echo"
    [ "$(tmux display -p -t "$session" '#{alternate_on}')" = 0 ] || fail "alternate screen still on"
    [ "$(tmux display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}

# 0. --help and --version print to stdout and leave with 0, without a terminal.
"$bin" --help </dev/null | grep -q "Usage: z80model \[--silicon\] \[--sym FILE\]... \[program-file\]" || fail "--help"
"$bin" --version </dev/null | grep -qE "^z80model [0-9]" || fail "--version"
"$bin" -h </dev/null | grep -q "Usage: z80model \[--silicon\] \[--sym FILE\]... \[program-file\]" || fail "-h"
"$bin" -V </dev/null | grep -qE "^z80model [0-9]" || fail "-V"
# An unknown option is refused before the terminal is taken, never opened as a file.
rc=0
"$bin" --bogus </dev/null >"$work/bogus.out" 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "--bogus ended with $rc"
grep -q "unknown option '--bogus'" "$work/bogus.out" || fail "--bogus: $(cat "$work/bogus.out")"

# 1. Normal exit through the exit dialog; the screen the shell gets back is clear.
d="$work/normal"
before="echo LEFT-BEFORE-START" start "$d"
wait_for " Модель Z80 "
wait_for "F3:[Sym Off]"
tmux send-keys -t "$session" Escape
wait_for "Конец pаботы"
tmux send-keys -t "$session" Enter
wait_file "$d/rc.txt"
[ "$(cat "$d/rc.txt")" = rc=0 ] || fail "exit code: $(cat "$d/rc.txt")"
[ "$(stat -c %s "$d/Config.z80")" = 725 ] || fail "Config.z80 is not 725 bytes"
check_terminal_restored "$d"
! tmux capture-pane -p -t "$session" | grep -q LEFT-BEFORE-START || fail "screen not cleared at exit"
stop

# 2. Ctrl-C inside a dialog ends at once, writing nothing.
d="$work/ctrlc"
start "$d"
wait_for " Модель Z80 "
tmux send-keys -t "$session" Escape
wait_for "Конец pаботы"
tmux send-keys -t "$session" C-c
wait_file "$d/rc.txt"
[ "$(cat "$d/rc.txt")" = rc=130 ] || fail "exit code after Ctrl-C: $(cat "$d/rc.txt")"
[ ! -e "$d/Config.z80" ] || fail "Config.z80 written after Ctrl-C"
wait_for "Program terminated by user"
check_terminal_restored "$d"
stop

# 2b. The same from a value prompt (Nstep asks for the number of steps).
d="$work/ctrlc-prompt"
start "$d"
wait_for " Модель Z80 "
tmux send-keys -t "$session" M-n
wait_for "Количество шагов"
tmux send-keys -t "$session" 5 C-c
wait_file "$d/rc.txt"
[ "$(cat "$d/rc.txt")" = rc=130 ] || fail "exit code after Ctrl-C in a prompt: $(cat "$d/rc.txt")"
[ ! -e "$d/Config.z80" ] || fail "Config.z80 written after Ctrl-C in a prompt"
wait_for "Program terminated by user"
check_terminal_restored "$d"
stop

# 3. The command-line name gets the default extension and is saved as typed.
for name in prog dir.d/prog; do
    d="$work/name-$(echo "$name" | tr / _)"
    start "$d" "$name" other
    wait_for " Модель Z80 "
    tmux send-keys -t "$session" Escape
    wait_for "Конец pаботы"
    tmux send-keys -t "$session" Enter
    wait_file "$d/rc.txt"
    # programFileName: a length byte at offset 82, then the characters.
    saved=$(dd if="$d/Config.z80" bs=1 skip=83 count=$(( ${#name} + 4 )) 2>/dev/null)
    [ "$saved" = "$name.HEX" ] || fail "saved name '$saved' for '$name'"
    stop
done

# 4. A start in a terminal too small, enlarged before the exit.
for ending in Enter C-c; do
    d="$work/small-$ending"
    cols=60 rows=20 start "$d"
    wait_for "Terminal too small"
    tmux resize-window -t "$session" -x 80 -y 25
    wait_for " Модель Z80 "
    tmux send-keys -t "$session" Escape
    wait_for "Конец pаботы"
    tmux send-keys -t "$session" "$ending"
    wait_file "$d/rc.txt"
    check_terminal_restored "$d"
    if tmux capture-pane -p -t "$session" | grep -qE "Конец pаботы|PC=|Pегистpы|nop"; then
        fail "debugger rows left on the shell's screen after $ending"
    fi
    stop
done

echo "e2e spine: all passed"
