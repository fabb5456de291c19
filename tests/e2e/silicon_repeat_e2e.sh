#!/usr/bin/env bash
# A repeated block instruction on the silicon processor in the real binary
# (tmux, 80 x 25): Step on an LDIR moves one repetition at a time, PC staying on
# the LDIR (21 clock states each) until the last repetition (16) moves it on.
# Usage: silicon_repeat_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "${1:?usage: silicon_repeat_e2e.sh path/to/z80model}")
source "$(dirname "$0")/tmux_harness.sh"

pc() { row 2 | sed -E 's/.*PC=([0-9A-F]{4}).*/\1/'; }
see() {  # PC and the clock count after a step
    for _ in $(seq 100); do
        [ "$(pc)" = "$1" ] && row 25 | grep -qE " $2 тактов" && return 0
        sleep 0.1
    done
    fail "PC $(pc), not $1, or the count is not $2: $(row 25)"
}

# ld hl,4000 / ld de,5000 / ld bc,0003 / ldir / halt
d="$work/prog"
mkdir -p "$d"
printf '\x21\x00\x40\x11\x00\x50\x01\x03\x00\xed\xb0\x76' > "$d/prog.bin"
start "$d" --silicon prog.bin
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.bin"
wait_for "[Кpисталл]"

for _ in 1 2 3; do keys M-s; sleep 0.2; done
see 0009 30
keys M-s
see 0009 51
row 5 | grep -qF "│  B=00 " && row 6 | grep -qF "│  C=02 " || fail "BC after one repetition"
keys M-s
see 0009 72
keys M-s
see 000B 88
[ "$(pane_text | grep -cF '0009 ldir')" -ge 3 ] || fail "the trace holds one line per repetition"

leave
echo "e2e silicon repetitions: all passed"
