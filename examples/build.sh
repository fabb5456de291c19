#!/bin/sh
# Rebuilds the example program files from their sources with the assemblers Debian
# packages (apt-get install pasmo z80asm); z80model reads what they write as it is.
# Usage: build.sh [OUTPUT-FOLDER]   (default: the folder of this script)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-$here}" && cd "${1:-$here}" && pwd)
cd "$here"

# hello: Intel HEX, and pasmo's symbol file beside it (NAME EQU VALUE lines).
pasmo --hex hello.asm "$out/hello.hex" "$out/hello.sym"

# count: z80asm's listing, which carries the code bytes and the labels.
z80asm -l"$out/count.lst" -o /dev/null count.asm

# sum: a plain binary image, loaded at 0000h.
pasmo --bin sum.asm "$out/sum.bin"
