#!/usr/bin/env bash
# The terminal handed to a child program and taken back: the child runs in normal
# mode, a program that does not exist reports ENOENT (2), the screen comes back
# whole, and an uncaught exception still leaves the terminal sane.
set -euo pipefail

probe=${1:?usage: handover_in_tmux.sh path/to/terminal_probe}
export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color
unset TMUX
work=$(mktemp -d)
run=0
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { [ -n "${sock:-}" ] && tm kill-server >/dev/null 2>&1 || true; }
trap 'cleanup; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  tm capture-pane -p -t "$pane" >&2 || true
  exit 1
}
wait_for() {
  for _ in $(seq 1 100); do
    tm capture-pane -p -t "$pane" | grep -Eq -- "$1" && return 0
    sleep 0.05
  done
  fail "pane never showed /$1/"
}
start() {
  cleanup
  run=$((run + 1))
  sock="z80e2e-probe-$$-$run"
  tm new-session -d -x 90 -y 30 -s e2e \
    "$probe $work/modes; echo EXIT=\$?; stty -a | tr '\n' ' '; echo; echo END; sleep 600"
  pane=e2e:0.0
}
check_sane() {
  wait_for '^END'
  local modes
  modes=$(tm capture-pane -p -J -t "$pane" | tr '\n' ' ')
  for flag in ' icanon ' ' echo ' ' isig '; do
    grep -q -- "$flag" <<<"$modes" || fail "terminal left without$flag"
  done
  [ "$(tm display -p -t "$pane" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
  [ "$(tm display -p -t "$pane" '#{alternate_on}')" = 0 ] || fail "alternate screen left on"
}

start
wait_for '^Для возвpата набеpите EXIT$'
[ "$(tm display -p -t "$pane" '#{alternate_on}')" = 0 ] || fail "the child did not get the plain screen"
wait_for 'probe: press a key'
wait_for 'ran=0 missing=2/0 failed=3 waited=ok'
[ "$(tm display -p -t "$pane" '#{window_bell_flag}')" = 1 ] || fail "the tone rang no bell"
tm capture-pane -p -t "$pane" | grep -q 'probe: before the child ╔═╗' || fail "screen not repainted"
tm capture-pane -p -t "$pane" | grep -q 'child-ran' && fail "child's output left on the program's screen"
[ "$(tm display -p -t "$pane" '#{alternate_on}')" = 1 ] || fail "alternate screen not taken back"
grep -q ' icanon ' "$work/modes" || fail "the child ran in raw mode: $(cat "$work/modes")"
tm send-keys -t "$pane" F7
wait_for '^probe: key 193'
check_sane
echo "ok: handover"

start
wait_for 'probe: press a key'
tm send-keys -t "$pane" x
wait_for '^EXIT=134'
check_sane
echo "ok: uncaught exception"
