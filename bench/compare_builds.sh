#!/usr/bin/env bash
# Two bench builds side by side in one run, alternating so that a machine that
# slows down or speeds up on the way favours neither: the headless run
# (`--run --cpm` over ZEXDOC) and the debugger's free run and Over.
#   bench/compare_builds.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [HEADLESS_STEPS]
# Each build is a folder made with -DZ80_BUILD_BENCH=ON (build-bench of a
# checkout of the commit to compare).
set -eu
before=${1:?usage: compare_builds.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [STEPS]}
after=${2:?usage: compare_builds.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [STEPS]}
rounds=${3:-3}
steps=${4:-300000000}
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order="$before $after"; else order="$after $before"; fi
  for build in $order; do
    name=$([[ $build == "$before" ]] && echo before || echo after)
    "$build/bench/bench_headless_run" "$steps" 1 | grep -E '^ +z80model --run +[0-9]' | sed "s/^/$name round $r: /"
    "$build/bench/bench_executor" --short --rounds 1 --runners batch,freerun,over |
      grep -E '^(batch|freerun|over) ' | sed "s/^/$name round $r: /"
  done
done
