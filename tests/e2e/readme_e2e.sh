#!/usr/bin/env bash
# The README's examples, key by key, in the real binary (tmux, 80 x 25): each row
# of the three tables is looked up in README.md by its keys cell, the keys are
# sent, and what the row says is checked on the screen. A row changed in the
# README without the program (or the other way round) fails here.
# Usage: readme_e2e.sh path/to/z80model path/to/README.md path/to/examples
set -euo pipefail
bin=$(readlink -f "$1")
readme=$(readlink -f "$2")
examples=$(readlink -f "$3")
source "$(dirname "$0")/tmux_harness.sh"

# row KEYS: the README has a table row whose keys cell is KEYS.
row_in_readme() {
    grep -qF -- "| $1 |" "$readme" || fail "README has no row with the keys: $1"
}
# The screen line of a register or a memory row, for a precise check.
see_line() {
    local pattern=$1
    for _ in $(seq 100); do
        pane_text | grep -qE -- "$pattern" && return 0
        sleep 0.1
    done
    fail "never saw a line matching: $pattern"
}
times() { local n=$1; shift; for _ in $(seq "$n"); do keys "$@"; sleep 0.1; done; }

d="$work/examples"
mkdir -p "$d"
cp "$examples"/hello.hex "$examples"/hello.sym "$examples"/count.lst "$examples"/sum.bin "$d/"

# ---- hello.hex -------------------------------------------------------------------
grep -qF 'Start it with `make run`.' "$readme" || fail "README: how hello starts"
start "$d" hello.hex
wait_for " Модель Z80 "

row_in_readme "Enter"
keys Enter
wait_for "Загpужен файл: hello.hex"
wait_for "F3:[Sym On ]"
wait_for "start:"

row_in_readme "F3, F3"
keys F3
wait_for "F3:[Sym Off]"
keys F3
wait_for "F3:[Sym On ]"

row_in_readme "Alt-S seven times"
times 6 M-s
wait_for "PC=000D"
keys M-s
wait_for "PC=000F"
see_line "A=48 "

row_in_readme "Alt-P"
keys M-p
wait_for "Поpты"
see_line "║0000 FF 48 FF FF FF FF FF FF FF FF FF FF FF FF FF FF ║"

row_in_readme "Esc, Alt-S"
keys Escape
wait_gone "Поpты"
keys M-s
wait_for "PC=0010"

row_in_readme "Alt-A"
keys M-a
wait_for "Память"
see_line "║0000 31 00 FF 21 15 00 11 00 80 7E B7 28 07 D3 01 12 ║"

row_in_readme "F2, 80, Enter"
keys F2
wait_for "Новая стpаница"
keys 8 0 Enter
see_line "║8000 48 00 00 "

row_in_readme "Esc, Alt-G, Enter"
keys Escape
wait_gone "Память"
keys M-g
wait_for "Адpес пуска пpогpаммы"
wait_for "0010"
keys Enter
wait_for "Останов по команде HLT"

row_in_readme "Enter, Alt-A, F2, 80, Enter"
keys Enter
wait_gone "Останов по команде HLT"
keys M-a
wait_for "Память"
keys F2
wait_for "Новая стpаница"
keys 8 0 Enter
see_line "║8000 48 65 6C 6C 6F 2C 20 5A 38 30 21 00 "
keys Escape
wait_gone "Память"
leave

# ---- count.lst -------------------------------------------------------------------
grep -qF 'Start it with
`make run RUN_ARGS=examples/count.lst`.' "$readme" || grep -qF 'make run RUN_ARGS=examples/count.lst' "$readme" \
    || fail "README: how count starts"
start "$d" count.lst
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: count.lst"
wait_for "again:"
wait_for "addb:"

row_in_readme "Alt-O, Alt-S, Alt-S"
keys M-o
wait_for "PC=0003"
keys M-s
wait_for "PC=0004"
keys M-s
wait_for "PC=0006"

row_in_readme "Alt-O"
keys M-o
wait_for "PC=0009"
see_line "A=05 "

row_in_readme "Ctrl-F8"
keys C-F8
wait_for "Контpольная точка останова"
wait_for "Адpес: 0000"

row_in_readme "000F, Enter, Ins, Esc"
keys 0 0 0 F Enter
wait_for "000F 80          addb:"
keys IC
wait_for "►000F 80"
keys Escape
wait_gone "Контpольная точка останова"
see_line "►000F 80 +addb:"

row_in_readme "Alt-G, Enter"
keys M-g
wait_for "Адpес пуска пpогpаммы"
keys Enter
# The notice stays 0.7 s and takes a key pressed meanwhile: the Esc of leave
# must come after it.
wait_for "Останов по контpольной точке"
wait_gone "Останов по контpольной точке"
wait_for "PC=000F"
see_line "A=05 "
see_line "B=04 "
leave

# ---- sum.bin ---------------------------------------------------------------------
grep -qF 'make run RUN_ARGS=examples/sum.bin' "$readme" || fail "README: how sum starts"
start "$d" sum.bin
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: sum.bin"
wait_for "F3:[Sym Off]"

row_in_readme "Alt-N, 5, Enter"
keys M-n
wait_for "Количество шагов"
keys 5 Enter
wait_for "PC=000E"
wait_for " 48 тактов"
# The steps are shown one by one; the menu bar comes back when they are done.
wait_for "rAm   Ports   Step"

row_in_readme "Alt-G, Enter"
keys M-g
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for "Останов по команде HLT"
see_line "H=02 "
see_line "L=58 "

row_in_readme "Enter, Alt-A"
keys Enter
wait_gone "Останов по команде HLT"
keys M-a
wait_for "Память"
see_line "║0020 82 96 58 02 "
keys Escape
wait_gone "Память"
leave

# ---- what the README says about leaving and Ctrl-C at the menu bar ----------------
grep -qF 'at the menu bar it does nothing' "$readme" || fail "README: Ctrl-C at the menu bar"
start "$d"
wait_for " Модель Z80 "
keys C-c
sleep 0.5
wait_for " Модель Z80 "
[ -e "$d/rc.txt" ] && fail "Ctrl-C at the menu bar ended the program"
grep -qF 'Esc (the exit menu), then Enter on "Конец pаботы"' "$readme" || fail "README: how to quit"
leave

echo "readme e2e: every example row holds"
