#!/usr/bin/env bash
# scripts/untouched.sh, the check that the suite writes nothing into the source
# tree, on small trees of its own, inside git and outside it: a write into the
# tree fails the run (ignored files too), a write into the build folder or
# outside the tree does not, and the command's own failure is kept.
# Usage: untouched_e2e.sh path/to/scripts/untouched.sh
set -euo pipefail
script=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A tree with the script in scripts/, examples/, and a build folder named out/.
make_tree() {
    local t=$1
    mkdir -p "$t/scripts" "$t/examples" "$t/out"
    cp "$script" "$t/scripts/"
    echo data > "$t/examples/prog.hex"
    printf '/out/\nConfig.z80\n' > "$t/.gitignore"
}
# expect CODE TREE COMMAND: the check run from the tree's build folder.
expect() {
    local want=$1 tree=$2 rc=0
    shift 2
    (cd "$tree/out" && "$tree/scripts/untouched.sh" sh -c "$*") >/dev/null 2>&1 || rc=$?
    [ "$rc" = "$want" ] || fail "'$*' in $(basename "$tree"): code $rc, wanted $want"
}

plain="$work/plain"
make_tree "$plain"
repo="$work/repo"
make_tree "$repo"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -qm tree

for tree in "$plain" "$repo"; do
    expect 0 "$tree" "true"
    expect 0 "$tree" "touch report.txt"          # the build folder is the suite's
    expect 0 "$tree" "touch '$work/elsewhere'"   # outside the tree
    expect 3 "$tree" "exit 3"                    # the command's own result
    expect 1 "$tree" "touch ../examples/copy.hex"
    rm -f "$tree/examples/copy.hex"
    expect 1 "$tree" "touch ../examples/Config.z80"   # ignored by git, still a write
    rm -f "$tree/examples/Config.z80"
    sleep 0.01
    expect 1 "$tree" "echo more >> ../examples/prog.hex"
done
# A deletion shows in git's status only.
expect 1 "$repo" "rm ../examples/prog.hex"
echo "untouched check: ok"
