#!/usr/bin/env bash
# Saves that must land in the right file, in the real binary (tmux, 80 x 25):
#   1. the picker remembers folder B (Config.z80 in A says so); z80model prog.hex in
#      A, Enter, Alt-D, W, Enter, Enter writes A/prog.hex, never B/prog.hex;
#   2. W with a reversed range (FFF0-000F) is refused: hello.hex stays as it was.
# Usage: saves_e2e.sh path/to/z80model path/to/examples
set -euo pipefail
bin=$(readlink -f "$1")
examples=$(readlink -f "$2")
source "$(dirname "$0")/tmux_harness.sh"

a="$work/A"
b="$work/B"
mkdir -p "$a" "$b"
cp "$examples/hello.hex" "$a/prog.hex"
printf ':01000000BB44\r\n:00000001FF\r\n' > "$b/prog.hex"
cp "$b/prog.hex" "$work/b-original"

# A first run in A moves the picker to B; the exit keeps that in A/Config.z80.
start "$a"
wait_for " Модель Z80 "
keys M-d
wait_for "Чтение файла"
keys d
wait_for "Новая диpектоpия"
keys "$b"
keys Enter
wait_for "B/*.*"
keys Escape
wait_gone "Чтение файла"
leave

# 1. The program named on the command line goes back where it came from.
start "$a" prog.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.hex"
keys M-d
wait_for "B/*.*"
keys w
wait_for "Cохpаняемый файл"
wait_for "$a/prog.hex"
keys Enter
wait_for "Конечный адpес"
keys Enter
wait_for "Файл prog.hex записан"
keys Escape
wait_gone "Чтение файла"
cmp -s "$b/prog.hex" "$work/b-original" || fail "B/prog.hex was overwritten"
[ ! -e "$b/prog.hex.bak" ] || fail "a backup appeared in B"
[ -f "$a/prog.hex.bak" ] || fail "A/prog.hex kept no backup"
cmp -s "$a/prog.hex.bak" "$examples/hello.hex" || fail "A's backup is not A's program"
leave

# 2. A reversed range writes nothing.
c="$work/C"
mkdir -p "$c"
cp "$examples/hello.hex" "$c/hello.hex"
start "$c" hello.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: hello.hex"
keys M-d
wait_for "Чтение файла"
keys w
wait_for "Cохpаняемый файл"
keys Enter
wait_for "Конечный адpес"
keys Down F F F 0 Down 0 0 0 F Down Enter
sleep 0.5
pane_text | grep -qF "записан" && fail "a reversed range was written"
keys Escape
wait_gone "Чтение файла"
cmp -s "$c/hello.hex" "$examples/hello.hex" || fail "hello.hex changed"
[ ! -e "$c/hello.hex.bak" ] || fail "a backup appeared for a refused save"
leave

echo "e2e saves: all passed"
