#!/usr/bin/env bash
# A CP/M program in the debugger (tmux, 80 x 25): line.com prints a prompt,
# reads lines with BDOS function 10 and shows each; an empty line ends it.
#   1. z80model line.com loads it at 0100 with the CP/M machine (PC 0100);
#   2. Go: the program's prompt shows on the user screen; Esc there stops the
#      run inside the read, and the next Go makes the read again;
#   3. the line is typed there, the program's answer shows, and the run ends at
#      the warm boot;
#   4. Alt-C shows the console again; any key goes back.
# Skipped (code 77) when pasmo is missing.
# Usage: cpm_debugger_e2e.sh path/to/z80model path/to/tests/app/cpm
set -euo pipefail
bin=$(readlink -f "$1")
sources=$(readlink -f "$2")
command -v pasmo >/dev/null || { echo "SKIP: pasmo not installed"; exit 77; }
source "$(dirname "$0")/tmux_harness.sh"

(cd "$sources" && pasmo line.com.asm "$work/line.com") || fail "pasmo failed"
start "$work" line.com
wait_for " Модель Z80 "
# 1. The first Disk command reads the file named on the command line.
keys Enter
wait_for "Загpужен файл: line.com"
wait_for "PC=0100"
wait_for "SP=EFFE"

# 2. The run and its console; Esc stops it in the read, Go makes the read again.
keys M-g
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_for ">"
[ "$(row 1)" = ">" ] || fail "no prompt on the user screen: $(row 1)"
keys Escape
wait_for " Модель Z80 "
wait_for "PC=0005"
keys M-g
wait_for "Адpес пуска пpогpаммы"
keys Enter
wait_gone " Модель Z80 "
[ "$(row 1)" = ">" ] || fail "the console did not keep its prompt: $(row 1)"

# 3. The line typed, the answer, the end.
keys -l "hi"
wait_for ">       hi"
keys Enter
wait_for "[hi]    hi"
keys Enter
wait_for "Конец пpогpаммы CP/M: CP/M warm boot (jump to 0000)"
keys Enter
wait_gone "Конец пpогpаммы CP/M"
wait_for "PC=0000"

# 4. The console again, and back.
keys M-c
wait_for "[hi]    hi"
keys Enter
wait_for " Модель Z80 "
leave
echo "cpm debugger e2e: ok"
