#!/usr/bin/env bash
# The edit-and-compile chain with the assemblers Debian packages, set up as the
# README's recipes say (tmux, 80 x 25): F9 runs Make, a stand-in editor changes the
# source (so Edit is seen to come first), the real assembler writes its files, and
# the program ends up loaded with its labels on the screen.
#   1. pasmo, the default chosen at a start without Config.z80: Intel HEX with
#      pasmo's symbol file;
#   2. z80asm, its command typed into the setting (longer than the field): the
#      listing without line numbers.
# Skipped (code 77) when pasmo or z80asm is missing.
# Usage: assemblers_e2e.sh path/to/z80model path/to/README.md
set -euo pipefail
bin=$(readlink -f "$1")
readme=$(readlink -f "$2")
for tool in pasmo z80asm; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
source "$(dirname "$0")/tmux_harness.sh"

# The editor: turns "ld a,5" into "ld a,7", as a user would have typed.
mkdir -p "$work/bin"
cat > "$work/bin/fake-editor" <<'SCRIPT'
#!/bin/sh
sed -i 's/ld a,5/ld a,7/' "$1"
SCRIPT
chmod +x "$work/bin/fake-editor"
export PATH="$work/bin:$PATH"
export EDITOR=fake-editor

source_text=$'start:\tld a,5\nloop:\tdec a\n\tjr nz,loop\n\thalt\n'

# The recipes' lines, exactly as the README gives them.
recipe() { grep -F -- "  Ассемблеp: sh -c '$1 " "$readme" | sed 's/^  Ассемблеp: //'; }
pasmo_recipe=$(recipe pasmo)
z80asm_recipe=$(recipe z80asm)
[ -n "$pasmo_recipe" ] && [ -n "$z80asm_recipe" ] || fail "README: no recipe lines"

# Opens the window, types the source name (and the given assembler and load
# settings when not empty), then F9.
make_with() {
    local assembler=$1 load=$2
    keys M-e
    wait_for "Pедактиpование и компиляция текста (Alt-E)"
    keys Enter
    wait_for "Команда"
    keys Tab
    keys -l prog.asm
    if [ -n "$assembler" ]; then
        keys Down Down
        keys -l "$assembler"
        keys Down Down Down
        keys -l "$load"
    fi
    keys Tab F9
}

check_loaded() {
    local name=$1
    wait_for "Загpужен файл: $name"
    keys Escape
    wait_gone "Команда"
    wait_for "F3:[Sym On ]"
    wait_for "0000 3E 07       start:    ld   A,07"
    wait_for "0002 3D          loop:     dec  A"
    wait_for "jr   NZ,loop"
}

# 1. pasmo: the default without Config.z80.
d="$work/pasmo"
mkdir -p "$d"
printf '%s' "$source_text" > "$d/prog.asm"
start "$d"
wait_for " Модель Z80 "
keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Pедактоp: fake-editor"
wait_for "Ассемблеp: ${pasmo_recipe:0:32}"
wait_for "Загpузка: .HEX"
keys Escape
wait_gone "Команда"
make_with "" ""
check_loaded prog.hex
grep -q "EQU 00002H" "$d/prog.sym" || fail "pasmo wrote no symbol file"
leave
# The default is the README's recipe, whole.
grep -qF -- "$pasmo_recipe" "$d/Config.z80" || fail "the default is not the README's pasmo recipe"

# 2. z80asm: typed in, as the README gives it.
d="$work/z80asm"
mkdir -p "$d"
printf '%s' "$source_text" > "$d/prog.asm"
start "$d"
wait_for " Модель Z80 "
make_with "$z80asm_recipe" ".LST"
check_loaded prog.lst
head -n 1 "$d/prog.lst" | grep -q "^# File prog.asm" || fail "z80asm wrote no listing"
leave
# The whole command was kept, though the field shows 32 characters of it.
start "$d"
wait_for " Модель Z80 "
keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Ассемблеp: ${z80asm_recipe:0:32}"
keys Escape
leave
grep -qF -- "$z80asm_recipe" "$d/Config.z80" || fail "the z80asm command was not kept whole"

echo "assemblers e2e: pasmo and z80asm load with their labels"
