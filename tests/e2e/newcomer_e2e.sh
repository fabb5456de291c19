#!/usr/bin/env bash
# What a newcomer meets in the first hour, in the real binary (tmux, 80 x 25):
#   1. the edit-and-compile window offers the loaded program's source, shows
#      pasmo's line with the line number above its last line, and a Make that
#      loads says so in the window;
#   2. the program window's key bar keeps a gap after each hint;
#   3. row 25 keeps the whole file name beside the silicon marker after a step.
# Skipped (code 77) when pasmo is missing.
# Usage: newcomer_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
command -v pasmo >/dev/null || { echo "SKIP: pasmo not installed"; exit 77; }
source "$(dirname "$0")/tmux_harness.sh"

mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/still-editor"
chmod +x "$work/bin/still-editor"
export PATH="$work/bin:$PATH"
export EDITOR=still-editor

d="$work/prog"
mkdir -p "$d"
printf 'start:\tld a,5\n\thalt\n' > "$d/prog.asm"
(cd "$d" && pasmo --hex prog.asm prog.hex prog.sym) || fail "pasmo"
# A bad line for the assembler to name.
printf 'start:\tld a,5\n\tbogus x\n\thalt\n' > "$d/prog.asm"

# 1. the source offered, the error line with its number, then a load that says so.
start "$d" prog.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.hex"
keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Файл: prog.asm"
keys Down Down Enter
wait_for "ERROR on line 2 of file prog.asm"
wait_for "ERROR: "
printf 'start:\tld a,7\n\thalt\n' > "$d/prog.asm"
keys F9
wait_for "Загpужен файл: prog.hex"
keys Escape
# The Make loaded the new program and reset the processor: ld a,7 at PC 0000.
wait_for "ld   A,07"
wait_for "PC=0000"
leave

# 2. the program window's key bar: step back after F10, with a gap.
start "$d" prog.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.hex"
keys M-3
wait_for "Поиск Назад"
row 24 | grep -qF "Пpоцедуpа      Поиск" || fail "the key bar runs its hints together: $(row 24)"
keys Escape
leave

# 3. the silicon marker and a step's cost leave the name whole.
start "$d" --silicon prog.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.hex"
keys M-s
wait_for "PC=0002"
row 25 | grep -qF "[Кpисталл]   Загpужен файл: prog.hex" || fail "row 25: $(row 25)"
leave
echo "newcomer: ok"
