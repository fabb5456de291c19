#!/usr/bin/env bash
# Every #include "folder/..." in src/ must name the file's own folder or one of
# the folders below it. Prints each include that points up or sideways, and
# fails when there is one.
#   check_layers.sh SRC_DIR
set -u
src=${1:?usage: check_layers.sh SRC_DIR}

# What each folder may include, besides itself. Arrows point down only:
# app -> tools -> screen -> ui -> platform, and screen -> debugger ->
# files/z80text -> machine; the CP/M machine (cpm) and the editor protocol
# (dap) sit beside the screen, above the debugger, and know no screen.
declare -A allowed=(
  [platform]=""
  [machine]=""
  [z80text]="machine"
  [files]="z80text machine platform"
  [debugger]="files z80text machine"
  [cpm]="debugger files z80text machine platform"
  [ui]="platform"
  [screen]="ui cpm debugger files z80text machine platform"
  [tools]="screen ui debugger files z80text machine platform"
  [dap]="cpm debugger files z80text machine platform"
  [app]="dap tools screen ui cpm debugger files z80text machine platform"
)

status=0
checked=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "src/$folder: a folder the layer table does not know; add it to $0"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^"]*)".*/\1/' <<<"$rest")
    checked=$((checked + 1))
    if [[ $target != */* ]]; then
      echo "${file#"$src"/}:$line: #include \"$target\" names no folder"
      status=1
      continue
    fi
    to=${target%%/*}
    [[ $to == "$folder" ]] && continue
    ok=0
    for a in ${allowed[$folder]}; do [[ $a == "$to" ]] && ok=1; done
    if ((ok == 0)); then
      echo "${file#"$src"/}:$line: $folder may not include $target"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" --include='*.h' --include='*.cpp')
done

if ((checked == 0)); then
  echo "no includes found under $src"
  exit 1
fi
((status == 0)) && echo "layers: $checked includes, all point down"
exit $status
