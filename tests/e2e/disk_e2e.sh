#!/usr/bin/env bash
# The Disk menu in the real binary (tmux, 80 x 25), on copies of the hello files
# (never a Config.z80 left in examples/ by a run: its picker folder is the real one):
#   1. started with hello.hex, Enter at the menu bar loads it at once (silent load);
#   2. its labels (from hello.sym) are shown, F3 switches them off and on again;
#   3. F7 selects Step and Enter performs one step;
#   4. Alt-D, W writes copy.hex: the same data records as hello.hex; the name is
#      kept in Config.z80 at exit;
#   5. started again, W writes part.hex over a range typed as labels (start to
#      done): the bytes 0000-0014.
# Usage: disk_e2e.sh path/to/z80model path/to/examples
set -euo pipefail
bin=$(readlink -f "$1")
examples=$(readlink -f "$2")
source "$(dirname "$0")/tmux_harness.sh"

d="$work/examples"
mkdir -p "$d"
cp "$examples/hello.hex" "$examples/hello.sym" "$d/"
start "$d" hello.hex
wait_for " Модель Z80 "

# 1. The command-line file: no picker, no message, the name on the status line.
keys Enter
wait_for "Загpужен файл: hello.hex"
pane_text | grep -qF "загpужен" && fail "the silent load showed its success message"

# 2. The labels of hello.sym.
wait_for "F3:[Sym On ]"
wait_for "start:"
keys F3
wait_for "F3:[Sym Off]"
wait_gone "start:"
keys F3
wait_for "F3:[Sym On ]"
wait_for "next:"
keys F3
wait_for "F3:[Sym Off]"

# 3. One step: LD SP,FF00 takes 10 clock states; the trace shows the next PC.
keys F7
wait_for "Выполнение шага пpогpаммы"
keys Enter
wait_for "0003 ld   HL,0015"
wait_for "10 тактов"

# 4. Write the program range as copy.hex.
keys M-d
wait_for "Чтение файла"
wait_for "hello.hex"
keys w
wait_for "Cохpаняемый файл"
keys c o p y . h e x
wait_for "copy.hex"
keys Enter
wait_for "Диапазон"
wait_for "Конечный адpес: 0020"
keys Enter
wait_for "Файл copy.hex записан"
keys Escape
wait_gone "Чтение файла"

[ -f "$d/copy.hex" ] || fail "copy.hex not written"
# The same bytes at the same addresses: the data records agree record for record.
diff <(grep -v '^:00000001FF' "$d/hello.hex" | tr -d '\r') \
     <(grep -v '^:00000001FF' "$d/copy.hex" | tr -d '\r') || fail "data records differ"
[ "$(tail -n 1 "$d/copy.hex")" = $':00000001FF\r' ] || fail "no end record"

# Exit: the configuration keeps the written name.
leave
saved=$(dd if="$d/Config.z80" bs=1 skip=83 count=8 2>/dev/null)
[ "$saved" = "copy.hex" ] || fail "saved name '$saved'"

# 5. The range dialog takes labels.
start "$d" hello.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: hello.hex"
keys M-d
wait_for "Чтение файла"
keys w
wait_for "Cохpаняемый файл"
keys p a r t . h e x Enter
wait_for "Диапазон"
keys Down s t a r t Enter d o n e Enter Enter
wait_for "Файл part.hex записан"
keys Escape
wait_gone "Чтение файла"
[ "$(tr -d '\r' < "$d/part.hex")" = "$(printf '%s\n' \
    :100000003100FF2115001100807EB72807D30112AF :05001000231318F57632 :00000001FF)" ] ||
    fail "part.hex: $(cat "$d/part.hex")"
leave

echo "e2e disk: all passed"
