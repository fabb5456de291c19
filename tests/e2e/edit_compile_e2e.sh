#!/usr/bin/env bash
# The edit-and-compile window in the real binary (tmux, 80 x 25), with shell scripts
# standing in for the editor, the assembler and the linker:
#   1. the six settings typed in place; F9 runs the Make chain: the editor on the
#      source, the assembler (it writes prog.HEX), the linker, and the load;
#   2. the loaded program shows in the listing, the output file is gone;
#   3. Assemble alone shows the assembler's last line;
#   4. the settings come back at the next start (Config.z80);
#   5. an assembler that fails ends the Compile chain: its lines stay on the
#      window and the earlier build's prog.HEX is not loaded.
# Usage: edit_compile_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

d="$work/project"
mkdir -p "$d"
cat > "$d/ed" <<'SCRIPT'
#!/bin/sh
echo "$@" > edited
SCRIPT
# LD A,42h; HALT at 0000, and a word on both output streams.
cat > "$d/asm" <<'SCRIPT'
#!/bin/sh
echo "$@" > assembled
printf ':030000003E427607\r\n:00000001FF\r\n' > prog.HEX
echo "pass 2" >&2
echo "   0 errors   "
echo
SCRIPT
cat > "$d/ld" <<'SCRIPT'
#!/bin/sh
echo "$@" > linked
SCRIPT
chmod +x "$d/ed" "$d/asm" "$d/ld"
echo "        ld a,42h" > "$d/prog.asm"

# Without Config.z80 the editor setting comes from EDITOR.
export EDITOR="my-editor -w"
start "$d"
wait_for " Модель Z80 "

# 1. Alt-E only selects the item; Enter opens the window.
keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Команда"
wait_for "Pедактоp: my-editor -w"
keys Tab
keys -l prog.asm
keys Down
keys -l ./ed
keys Down
keys -l ./asm
keys Down
keys -l ./ld
keys Down Down
keys -l HEX
wait_for "Загpузка: HEX"
keys Tab F9
wait_for "Загpужен файл: prog.HEX"
wait_file "$d/linked"
[ "$(cat "$d/edited")" = prog.asm ] || fail "editor arguments: $(cat "$d/edited")"
[ "$(cat "$d/assembled")" = prog.asm ] || fail "assembler arguments: $(cat "$d/assembled")"
[ "$(cat "$d/linked")" = prog.OBJ ] || fail "linker arguments: $(cat "$d/linked")"
compgen -G "$d/e8085*" >/dev/null && fail "the output file was left behind"
# The window is back as it was, over the main screen.
wait_for "Pед.связей: ./ld"

# 2. Leaving the window brings the listing up to date.
keys Escape
wait_for "0000 3E 42       ld   A,42"
wait_for "0002 76          halt"

# 3. Enter opens the window again (Edit is the menu's choice); Assemble alone.
keys Enter
wait_for "Команда"
keys Down Down Enter
wait_for "║0 errors"
compgen -G "$d/e8085*" >/dev/null && fail "the output file was left behind"
keys Escape

# 4. Exit writes the settings; the next start shows them.
leave
start "$d"
wait_for " Модель Z80 "
keys M-e
wait_for "Pедактиpование и компиляция текста (Alt-E)"
keys Enter
wait_for "Файл: prog.asm"
wait_for "Ассемблеp: ./asm"
wait_for "Загpузка: HEX"

# 5. Compile (Up Up from Edit) with an assembler that fails.
cat > "$d/asm" <<'SCRIPT'
#!/bin/sh
echo "ERROR on line 1 of file prog.asm"
echo "ERROR: Invalid operand"
exit 1
SCRIPT
keys Up Up Enter
wait_for "║ERROR on line 1 of file prog.asm"
wait_for "║ERROR: Invalid operand"
pane_text | grep -qF "Загpужен файл" && fail "the failed build's chain loaded a file"
keys Escape
wait_for "0000 00          nop"
echo "edit-compile e2e: ok"
