#!/usr/bin/env bash
# z80model --keys in a tmux pane: every extended key of the KeyCode table (and the
# control keys, Alt-letters and Cyrillic letters) is sent with send-keys and its code
# read back from the pane. Then the terminal must be sane after each way out: Esc Esc,
# SIGTERM, and a terminal too small that grows.
set -euo pipefail

bin=${1:?usage: keys_in_tmux.sh path/to/z80model}
run=0
sock="z80e2e-keys-$$-$run"
export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color
unset TMUX
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1 || true; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- pane:" >&2
  tm capture-pane -p -t "$pane" >&2 || true
  exit 1
}

# Waits until the pane shows the text (a grep -E pattern).
wait_for() {
  local pattern=$1
  for _ in $(seq 1 100); do
    tm capture-pane -p -t "$pane" | grep -Eq -- "$pattern" && return 0
    sleep 0.05
  done
  fail "pane never showed /$pattern/"
}

# The pane shell prints the exit code and the terminal modes once z80model is gone.
after='echo EXIT=$?; stty -a | tr "\n" " "; echo; echo END; sleep 600'

start() {  # start <columns> <rows>, each on a fresh server
  cleanup
  run=$((run + 1))
  sock="z80e2e-keys-$$-$run"
  tm new-session -d -x "$1" -y "$2" -s e2e "$bin --keys; $after"
  tm set-option -g window-size manual
  pane=e2e:0.0
}

check_sane() {
  wait_for '^END'
  local modes
  modes=$(tm capture-pane -p -J -t "$pane" -S 0 | tr '\n' ' ')
  for flag in ' icanon ' ' echo ' ' isig ' ' icrnl ' ' opost '; do
    grep -q -- "$flag" <<<"$modes" || fail "terminal left without$flag: $modes"
  done
  [ "$(tm display -p -t "$pane" '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
  [ "$(tm display -p -t "$pane" '#{alternate_on}')" = 0 ] || fail "alternate screen left on"
}

# ---- every key, read back -------------------------------------------------------

start 90 30
wait_for 'Esc Esc leaves'

# tmux key name -> expected KeyCode
keys=(
  F1 187 F2 188 F3 189 F4 190 F5 191 F6 192 F7 193 F8 194 F9 195 F10 196
  C-F8 229 C-F9 230
  Home 199 Up 200 PPage 201 Left 203 Right 205 End 207 Down 208 NPage 209 IC 210 DC 211
  C-Left 243 C-Right 244 C-PPage 132 C-NPage 246
  M-1 248 M-2 249 M-3 250 M-4 251
  M-a 158 M-b 176 M-c 174 M-d 160 M-e 146 M-f 161 M-g 162 M-h 163 M-i 151 M-j 164
  M-k 165 M-l 166 M-m 178 M-n 177 M-o 152 M-p 153 M-q 144 M-r 147 M-s 159 M-t 148
  M-u 150 M-v 175 M-w 145 M-x 173 M-y 149 M-z 172
  Enter 13 Tab 9 BSpace 8 C-c 3 C-d 4 C-y 25 a 97 Z 90 Space 32
)
expected=()
for ((i = 0; i < ${#keys[@]}; i += 2)); do
  tm send-keys -t "$pane" "${keys[i]}"
  expected+=("${keys[i + 1]}")
done
# Cyrillic letters arrive as UTF-8 and must come out as their cp866 bytes
tm send-keys -t "$pane" -l 'АЮяё'
expected+=(128 158 239 241)
# a lone Esc is Esc once the pause shows nothing follows
sleep 0.3
tm send-keys -t "$pane" Escape
sleep 0.3
tm send-keys -t "$pane" x
expected+=(27 120)
wait_for "Last key: 120 "

got=$(tm capture-pane -p -t "$pane" -S 4 -E 22 | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//')
want="${expected[*]}"
if [ "$got" != "$want" ]; then
  fail "key codes differ
want: $want
got:  $got"
fi

tm send-keys -t "$pane" Escape
sleep 0.3
tm send-keys -t "$pane" Escape
wait_for '^EXIT=0'
check_sane
echo "ok: ${#expected[@]} keys, clean exit"

# ---- SIGTERM and SIGHUP give the terminal back ----------------------------------

for sig in TERM:143 HUP:129 INT:130; do
  start 90 30
  wait_for 'Esc Esc leaves'
  shell_pid=$(tm display -p -t "$pane" '#{pane_pid}')
  program_pid=$(pgrep -P "$shell_pid" -f -- '--keys' | head -1)
  [ -n "$program_pid" ] || fail "z80model not found under the pane's shell"
  kill "-${sig%:*}" "$program_pid"
  wait_for "^EXIT=${sig#*:}"
  check_sane
  echo "ok: SIG${sig%:*}"
done

# ---- a terminal too small shows a message until it grows ------------------------

start 70 20
wait_for 'Terminal too small'
wait_for 'needs 80x25'
tm send-keys -t "$pane" F1   # ignored while nothing can be seen
sleep 0.2
tm resize-window -t e2e -x 85 -y 26
wait_for 'Esc Esc leaves'
tm send-keys -t "$pane" F2
wait_for 'Last key: 188 '
tm capture-pane -p -t "$pane" | grep -q 'Terminal too small' && fail "message left after resize"
codes=$(tm capture-pane -p -t "$pane" -S 4 -E 22 | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//')
[ "$codes" = 188 ] || fail "a key pressed while the terminal was too small got through: $codes"
tm send-keys -t "$pane" Escape
sleep 0.3
tm send-keys -t "$pane" Escape
wait_for '^EXIT=0'
check_sane
echo "ok: small terminal, resize"
