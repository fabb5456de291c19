#!/usr/bin/env bash
# Programs from the toolchains Debian packages, with their own symbol files, in
# the real binary (tmux, 80 x 25):
#   1. sdcc: a C function built to fib.ihx; the load finds the labels in the
#      linker's fib.noi, and the program window goes to "_fib" by its name;
#   2. GNU binutils: as, ld, objcopy -O ihex; nm's list named with --sym;
#   3. the row-25 name and the picker show names as they are, whole.
# Skipped (code 77) when sdcc or binutils-z80 is missing.
# Usage: toolchains_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
for tool in sdcc z80-unknown-coff-as; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
source "$(dirname "$0")/tmux_harness.sh"

# 1. sdcc
d="$work/sdcc"
mkdir -p "$d"
cat > "$d/fib.c" <<'C'
unsigned int fib(unsigned char n) {
    unsigned int a = 0, b = 1;
    while (n--) { unsigned int t = a + b; a = b; b = t; }
    return a;
}
void main(void) { fib(10); }
C
(cd "$d" && sdcc -mz80 fib.c) || fail "sdcc"
start "$d" fib.ihx
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: fib.ihx"
wait_for "F3:[Sym On ]"
keys M-3
keys F2
wait_for "Адpес пpосмотpа"
keys -l _fib
keys Enter
wait_for "_fib:"
keys Escape
leave

# 2. GNU as and ld, the labels from nm through --sym
d="$work/gnu"
mkdir -p "$d"
printf '\t.text\n\t.globl _start\n_start:\n\tld a,5\n\tcall _twice\n\thalt\n\t.globl _twice\n_twice:\n\tadd a,a\n\tret\n' > "$d/twice.s"
(cd "$d" && z80-unknown-coff-as -o twice.o twice.s && z80-unknown-coff-ld -o twice.out twice.o &&
    z80-unknown-coff-objcopy -O ihex twice.out twice.hex && z80-unknown-coff-nm twice.out > twice.nm) ||
    fail "binutils"
start "$d" twice.hex --sym twice.nm
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: twice.hex"
wait_for "_start:"
wait_for "_twice:"
# No section bounds of the linker in place of the real names.
pane_text | grep -qF "__Ltext" && fail "a linker bound stood in for a label"
leave

# 3. Names as they are: the picker keeps their case and marks a long one.
d="$work/names"
mkdir -p "$d"
cp "$work/gnu/twice.hex" "$d/MixedCase.hex"
cp "$work/gnu/twice.hex" "$d/a_rather_long_name.hex"
start "$d"
wait_for " Модель Z80 "
keys Enter
wait_for "MixedCase.hex"
wait_for "a_rather_lon~"
keys Escape
leave
echo "toolchains: ok"
