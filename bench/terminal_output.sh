#!/usr/bin/env bash
# What a step keystroke costs at a real terminal (tmux, 80 x 25), for one or more
# builds of z80model side by side, alternating round by round:
#   1. with strace: write() calls, bytes and poll() calls per Alt-S step, once with
#      each key sent alone (the screen brought up to date before the next) and once
#      with KEYS steps sent at once (keys pending while the screen is updated);
#   2. without strace: a flood of KEYS Alt-S steps sent at once, timed from the
#      send to the step count on the status line; wall time and the program's own
#      CPU time (/proc/PID/schedstat) per keystroke.
# The program is a three-instruction loop (INC A, NOP, JR back).
#   bench/terminal_output.sh [--rounds N] [--keys N] [--term NAME] Z80MODEL...
set -euo pipefail

rounds=3
flood=2000
term=tmux-256color
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --keys) flood=$2; shift 2 ;;
    --term) term=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[[ $# -ge 1 ]] || { echo "usage: $0 [--rounds N] [--keys N] [--term NAME] Z80MODEL..." >&2; exit 2; }
command -v tmux >/dev/null || { echo "tmux is missing: nothing measured" >&2; exit 0; }
have_strace=1
command -v strace >/dev/null || { have_strace=0; echo "strace is missing: no write counts"; }

work=$(mktemp -d)
socket="z80bench-$$"
export HOME="$work/home"
mkdir -p "$HOME"
unset TMUX VISUAL EDITOR COMSPEC
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# INC A; NOP; JR 0000
printf ':040000003C0018FCAC\r\n:00000001FF\r\n' > "$work/loop.hex"

# The clock count after n steps of the loop (4, 4 and 12 states).
states_after() {
    local n=$1
    local rest=(0 4 8)
    echo $(((n / 3) * 20 + ${rest[n % 3]}))
}

wait_for() {
    local text=$1 tries=${2:-2000}
    for ((i = 0; i < tries; i++)); do
        tm capture-pane -p -t b:0.0 | grep -qF -- "$text" && return 0
        sleep 0.005
    done
    echo "never saw: $text" >&2
    tm capture-pane -p -t b:0.0 >&2
    exit 1
}

# start BINARY [PREFIX...]: the binary on loop.hex, loaded, in a fresh server.
start() {
    local binary=$1
    shift
    tm kill-server >/dev/null 2>&1 || true
    rm -f "$work/trace.txt"
    tm new-session -d -s b -x 80 -y 25 -c "$work" \
        "TERM=$term $* '$binary' loop.hex; sleep 30"
    wait_for " Модель Z80 "
    tm send-keys -t b:0.0 Enter
    wait_for "Загpужен файл: loop.hex"
    sleep 0.2
}

program_pid() {
    local shell_pid
    shell_pid=$(tm display -p -t b:0.0 '#{pane_pid}')
    local pid
    pid=$(ps -o pid= --ppid "$shell_pid" | head -1 | tr -d ' ')
    # Under strace the program is strace's child.
    local child
    child=$(ps -o pid= --ppid "$pid" | head -1 | tr -d ' ')
    echo "${child:-$pid}"
}

trace_lines() { wc -l < "$work/trace.txt"; }

# writes BEFORE_LINE KEYS: the write() calls to the terminal, their bytes and the
# poll() calls after a line of the trace, per key.
count_since() {
    local from=$1 keys=$2
    tail -n +"$((from + 1))" "$work/trace.txt" | awk -v keys="$keys" '
        /^write\(1,/ { writes++; bytes += $NF }
        /^writev\(1,/ { writes++; bytes += $NF }
        /^(poll|ppoll)\(/ { polls++ }
        END { printf "%.2f writes  %.0f bytes  %.2f polls per key\n", writes / keys, bytes / keys, polls / keys }'
}

send_steps() {
    local n=$1
    local args=()
    for ((k = 0; k < n; k++)); do args+=(M-s); done
    tm send-keys -t b:0.0 "${args[@]}"
}

measure_writes() {
    local binary=$1 name=$2
    start "$binary" strace -o "$work/trace.txt" -e trace=write,writev,poll,ppoll
    local alone=50 stepped
    local from
    from=$(trace_lines)
    for ((k = 1; k <= alone; k++)); do
        tm send-keys -t b:0.0 M-s
        wait_for " $(states_after "$k") тактов"
    done
    sleep 0.2
    echo "$name  alone:    $(count_since "$from" "$alone")"
    stepped=$alone
    from=$(trace_lines)
    send_steps "$flood"
    wait_for " $(states_after $((stepped + flood))) тактов"
    sleep 0.2
    echo "$name  $flood at once: $(count_since "$from" "$flood")"
}

cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }

measure_flood() {
    local binary=$1 name=$2
    start "$binary"
    local pid
    pid=$(program_pid)
    local cpu0 t0 t1 cpu1
    cpu0=$(cpu_ns "$pid")
    t0=$(date +%s%N)
    send_steps "$flood"
    wait_for " $(states_after "$flood") тактов"
    t1=$(date +%s%N)
    cpu1=$(cpu_ns "$pid")
    awk -v w=$((t1 - t0)) -v c=$((cpu1 - cpu0)) -v n="$flood" -v name="$name" \
        'BEGIN { printf "%s  flood of %d: %.1f us wall, %.1f us CPU per key\n", name, n, w / n / 1000, c / n / 1000 }'
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), TERM=$term"
for ((r = 1; r <= rounds; r++)); do
    order=("$@")
    ((r % 2)) || order=($(printf '%s\n' "$@" | tac))
    for binary in "${order[@]}"; do
        name="round $r $binary"
        ((have_strace)) && measure_writes "$binary" "$name"
        measure_flood "$binary" "$name"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
