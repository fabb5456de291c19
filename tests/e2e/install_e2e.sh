#!/usr/bin/env bash
# The install rules put the binary and the manual page under DESTDIR/PREFIX, and
# man renders the page with its key map.
#   install_e2e.sh cmake BUILD_DIR    cmake --install of an existing build tree
#   install_e2e.sh make SOURCE_DIR    `make install` as the README gives it, in a
#                                     build folder of its own
set -euo pipefail
mode=${1:?usage: install_e2e.sh cmake BUILD_DIR | make SOURCE_DIR}
dir=$(readlink -f "${2:?}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }

root="$work/root"
case $mode in
    cmake) DESTDIR="$root" cmake --install "$dir" --prefix /usr >/dev/null ;;
    make) make -s -C "$dir" install BUILD="$work/build" JOBS=4 DESTDIR="$root" PREFIX=/usr \
              >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "make install"; } ;;
    *) fail "unknown mode $mode" ;;
esac

[ -x "$root/usr/bin/z80model" ] || fail "no binary in $root/usr/bin"
"$root/usr/bin/z80model" --version | grep -qE '^z80model [0-9]' || fail "the installed binary"
# `make install` strips the binary: a user's copy carries no debug information.
if [ "$mode" = make ] && readelf -S "$root/usr/bin/z80model" | grep -q '\.debug_'; then
    fail "make install left debug sections in the binary"
fi
page="$root/usr/share/man/man1/z80model.1"
[ -f "$page" ] || fail "no manual page at $page"

if command -v man >/dev/null 2>&1; then
    text=$(MANWIDTH=80 man -l "$page" 2>"$work/man.err" | col -b) || fail "man -l: $(cat "$work/man.err")"
    [ -s "$work/man.err" ] && fail "man -l warned: $(cat "$work/man.err")"
    for want in "z80model - full-screen Z80 simulator" "SYNOPSIS" "KEYS" "Alt-S" \
                "Конец pаботы" "Config.z80"; do
        grep -qF -- "$want" <<<"$text" || fail "the page lacks: $want"
    done
fi
echo "install ($mode): ok"
