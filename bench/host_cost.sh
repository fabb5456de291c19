#!/usr/bin/env bash
# What one Z80 instruction costs the host, for our loops and for each peer core:
#   1. host instructions per Z80 instruction, counted by callgrind (the short
#      selection of ZEXDOC; bench_executor --host-instructions);
#   2. host cycles per Z80 instruction: from `perf stat` where the machine gives
#      hardware counters to it, else estimated as the clock rate over the measured
#      instruction rate (the short selection, several rounds);
#   3. the whole process on the same CP/M image, paired round by round:
#      `z80model --run --cpm` on zexdoc-documented.com beside each peer's own run
#      of that image (bench_executor --only PEER: zexdoc.com with its table edited
#      in memory as zexdoc-documented.com has it, the same 64 tests).
#   bench/host_cost.sh [--rounds N] [--skip-callgrind] [--skip-whole] BENCH_BUILD
# BENCH_BUILD is a folder made with -DZ80_BUILD_BENCH=ON (its bench_executor and
# z80model are used).
set -euo pipefail

rounds=3
callgrind=1
whole=1
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --skip-callgrind) callgrind=0; shift ;;
    --skip-whole) whole=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
build=${1:?usage: $0 [--rounds N] [--skip-callgrind] [--skip-whole] BENCH_BUILD}
executor="$build/bench/bench_executor"
z80model="$build/src/app/z80model"
here=$(cd "$(dirname "$0")" && pwd)
zexdoc_dir=${Z80_ZEXDOC_DIR:-$here/../../shared/zexdoc}
image="$zexdoc_dir/zexdoc-documented.com"
[ -x "$executor" ] || { echo "no $executor (build the bench folder first)" >&2; exit 1; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average: $(load)"
mhz=$(awk -F: '/^cpu MHz/ { print $2 + 0; exit }' /proc/cpuinfo)
echo "host: $(nproc) cores, $(awk -F: '/^model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//'), ${mhz} MHz"

# The runners bench_executor has, in its own order.
runners=$("$executor" --short --rounds 1 | awk '/^runner /{ on = 1; next } on && NF == 4 { print $1 }')

if ((callgrind)); then
    echo
    echo "== 1. callgrind"
    "$executor" --host-instructions
fi

echo
echo "== 2. host cycles per Z80 instruction"
perf_works=0
if command -v perf >/dev/null &&
    perf stat -x, -e cycles true 2>&1 >/dev/null | grep -qE '^[0-9]+,'; then
    perf_works=1
fi
# The Z80 instruction count of the short selection (the Step loop's).
steps=$("$executor" --short --only step | awk '/^steps/ { print $2 + 0 }')
if ((perf_works)); then
    counted() {  # runner -> cycles of one process
        perf stat -x, -e cycles "$executor" --short --only "$1" 2>&1 >/dev/null | awk -F, '/cycles/ { print $1; exit }'
    }
    base=$(counted none)
    echo "perf stat, short selection ($steps Z80 instructions), set-up taken off:"
    for r in $runners; do
        awk -v c="$(counted "$r")" -v b="$base" -v n="$steps" -v r="$r" \
            'BEGIN { printf "  %-10s %.1f cycles\n", r, (c - b) / n }'
    done
else
    echo "perf stat gives no hardware cycle counter here ($(perf stat -x, -e cycles true 2>&1 >/dev/null | head -1 | cut -c1-60)):"
    echo "estimate = ${mhz} MHz / median M Z80 instructions per second, short selection, 31 rounds"
    "$executor" --short --rounds 31 | awk -v mhz="$mhz" '
        /^runner / { on = 1; next }
        on && NF == 4 { printf "  %-10s %6.1f M/s  ~%.1f cycles\n", $1, $3, mhz / $3 }'
fi

if ((whole)); then
    echo
    echo "== 3. the whole process, $image"
    [ -f "$image" ] || { echo "no $image: skipped"; exit 0; }
    [ -x "$z80model" ] || { echo "no $z80model: skipped"; exit 0; }
    peers=$(printf '%s\n' $runners | grep -E '^(libz80ex|superzazu|z80emu)$' || true)
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    ns() { date +%s%N; }
    declare -A times
    for ((r = 1; r <= rounds; r++)); do
        list=(z80model $peers)
        # Each round starts elsewhere in the list.
        order=("${list[@]:$((r % ${#list[@]}))}" "${list[@]:0:$((r % ${#list[@]}))}")
        for who in "${order[@]}"; do
            t0=$(ns)
            if [ "$who" = z80model ]; then
                "$z80model" --run --cpm --quiet "$image" > "$out"
                ok=$(grep -c 'OK' "$out" || true)
            else
                "$executor" --only "$who" > "$out"
                ok=$(awk '/tests OK/ { print $3 }' "$out")
            fi
            t1=$(ns)
            [ "$ok" = 64 ] || { echo "$who: $ok tests OK, not 64" >&2; exit 1; }
            times[$who]+="$((t1 - t0)) "
            echo "  round $r  $who  $(awk -v t=$((t1 - t0)) 'BEGIN { printf "%.2f s", t / 1e9 }')  (load $(load))"
        done
    done
    echo "paired ratios (the peer's time over z80model's in each round):"
    for p in $peers; do
        paste <(printf '%s\n' ${times[$p]}) <(printf '%s\n' ${times[z80model]}) |
            awk '{ printf "%.6f\n", $1 / $2 }' | sort -g |
            awk -v p="$p" '{ v[NR] = $1 } END {
                m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "  z80model --run --cpm is %.2fx as fast as %-10s (min %.2fx, max %.2fx)\n", m, p, v[1], v[NR] }'
    done
fi
echo "load average: $(load)"
