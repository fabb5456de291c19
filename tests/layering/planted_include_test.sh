#!/usr/bin/env bash
# The layer check itself: a copy of src/ with one include planted the wrong way
# must fail it, and the untouched copy must pass.
set -u
check=${1:?usage: planted_include_test.sh CHECK_SCRIPT SRC_DIR}
src=${2:?usage: planted_include_test.sh CHECK_SCRIPT SRC_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

cp -r "$src" "$work/src"
if ! bash "$check" "$work/src" >/dev/null; then
  echo "FAIL: the untouched copy does not pass"
  fail=1
fi
for plant in "z80text/symbol_table.h:screen/session.h" "machine/executor.h:debugger/debugger.h" \
             "debugger/debugger.h:ui/window.h" "ui/window.h:screen/layout.h" "files/program_files.h:debugger/debugger.h"; do
  file=${plant%%:*}
  target=${plant#*:}
  rm -rf "$work/src"
  cp -r "$src" "$work/src"
  echo "#include \"$target\"" >>"$work/src/$file"
  out=$(bash "$check" "$work/src")
  if [[ $? -eq 0 || $out != *"$file"* ]]; then
    echo "FAIL: $target planted in $file was not reported"
    fail=1
  fi
done
((fail == 0)) && echo "planted includes: all reported"
exit $fail
