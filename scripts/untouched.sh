#!/usr/bin/env bash
# Runs a command (the test suite) and fails when the command wrote anything into the
# source tree: a test must work in a folder of its own and leave the tree as it was.
# Outside the build folders, any file or folder made or changed during the run is
# reported (ignored files too, such as a Config.z80 dropped in examples/); inside a
# git work tree, `git status --porcelain` must also read the same before and after.
# Usage: scripts/untouched.sh COMMAND [ARGS...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
# File times advance by the kernel's clock tick: a write in the same tick as the
# marker would not count as newer, so the run starts a tick or two later.
sleep 0.05

# The build folders are the suite's own: build*, and the folder the command runs
# in when it lies inside the tree (ctest runs in its build folder, whatever its name).
here=$(pwd -P)
own=./build
case $here/ in "$root"/?*) own=".${here#"$root"}" ;; esac

git_status() {
    git -C "$root" status --porcelain -- . ":(exclude)${own#./}" 2>/dev/null || true
}
in_git=false
git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=true
before=
$in_git && before=$(git_status)

"$@"
rc=$?

# CTest names skipped tests but not why: say it once for the exerciser tests.
log=Testing/Temporary/LastTest.log
[ -f "$log" ] && grep -h -o "no exerciser image at [^)]*)" "$log" | sort -u | sed 's/^/skipped: /'

changed=$(cd "$root" && find . \( -path './build*' -o -path "$own" -o -path ./.git -o -path ./.cache \) \
    -prune -o -newer "$marker" -print)
if [ -n "$changed" ]; then
    echo "the run wrote into the source tree:" >&2
    echo "$changed" >&2
    rc=1
fi
if $in_git; then
    after=$(git_status)
    if [ "$before" != "$after" ]; then
        echo "git status changed during the run:" >&2
        diff <(echo "$before") <(echo "$after") >&2
        rc=1
    fi
fi
exit $rc
