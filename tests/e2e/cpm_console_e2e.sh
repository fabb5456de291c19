#!/usr/bin/env bash
# A CP/M program at a real terminal (tmux, 80 x 25) through the headless run:
#   1. the program's prompt shows before its line ends (output at once);
#   2. typed keys reach it one by one and show once, as the program echoes them
#      (no echo of the terminal's own), backspace rubbing out a letter;
#   3. an empty line ends the program at the warm boot, exit code 0, and the
#      terminal has its echo and line mode back.
# Skipped (code 77) when pasmo is missing.
# Usage: cpm_console_e2e.sh path/to/z80model path/to/tests/app/cpm
set -euo pipefail
z80model=$(readlink -f "$1")
sources=$(readlink -f "$2")
command -v pasmo >/dev/null || { echo "SKIP: pasmo not installed"; exit 77; }
# The binary as the harness runs it: a wrapper that keeps the terminal's mode
# as the program left it.
wrapper=$(mktemp)
trap 'rm -f "$wrapper"' EXIT
printf '#!/bin/sh\n"%s" "$@"; rc=$?; stty -a > stty.txt; exit $rc\n' "$z80model" > "$wrapper"
chmod +x "$wrapper"
bin=$wrapper
source "$(dirname "$0")/tmux_harness.sh"
trap 'stop; rm -rf "$work" "$wrapper"' EXIT

(cd "$sources" && pasmo line.com.asm "$work/line.com") || fail "pasmo failed"
start "$work" --run --cpm --quiet line.com

# 1. The prompt ">" with its tab, on a line not yet ended.
wait_for ">"
# 2. Keys typed; the terminal shows what the program echoes, once.
keys -l "hello"
wait_for ">       hello"
keys BSpace
keys -l "p"
wait_for ">       hellp"
keys Enter
# The CR alone (as CP/M echoes it) puts the bracketed line over the prompt.
wait_for "[hellp] hellp"
[ "$(row 1)" = "[hellp] hellp" ] || fail "the line is not echoed once: $(row 1)"
# 3. An empty line: the end.
keys Enter
wait_file "$work/rc.txt"
[ "$(cat "$work/rc.txt")" = rc=0 ] || fail "exit code: $(cat "$work/rc.txt")"
wait_file "$work/stty.txt"
grep -qE '(^| )icanon( |$)' "$work/stty.txt" || fail "line mode not given back: $(cat "$work/stty.txt")"
grep -qE '(^| )echo( |$)' "$work/stty.txt" || fail "echo not given back: $(cat "$work/stty.txt")"
echo "cpm console e2e: ok"
