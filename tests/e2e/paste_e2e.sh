#!/usr/bin/env bash
# A paste into a hex field, in the real binary (tmux, 80 x 25): 200 letters the
# memory grid refuses, then two digits it takes. Refusals never hold up the keys
# behind them, so the digits show well within a second (with a refusal that waited
# for its tone, 200 of them took 40 s). That the burst rings once is checked
# headless (tests/ui).
# Usage: paste_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

start "$work"
wait_for " Модель Z80 "
keys M-a
wait_for "Память"
wait_for "║0000 00 00 00"

paste=$(printf 'x%.0s' $(seq 200))
started=$(date +%s%N)
keys -l "${paste}3E"
for _ in $(seq 100); do
    pane_text | grep -qF "║0000 3E 00" && break
    sleep 0.05
done
took=$(( ($(date +%s%N) - started) / 1000000 ))
pane_text | grep -qF "║0000 3E 00" || fail "the digits after the paste never showed"
[ "$took" -lt 1000 ] || fail "the paste took $took ms"

keys Escape
wait_gone "Память"
leave
echo "e2e paste: all passed ($took ms)"
