#!/usr/bin/env bash
# The terminal against unkind signals, limits and child programs (tmux, 80 x 25):
#   1. SIGUSR1, SIGXCPU, SIGPIPE and SIGALRM end the program with the terminal given
#      back (echo and line mode on, the alternate screen left);
#   2. under `ulimit -f 4` a save of 0000-FFFF is a write error, not a death by
#      SIGXFSZ, and the file on disk is as it was;
#   3. TERM=dumb gets a message and exit code 1, not a blank screen;
#   4. a child that leaves an unterminated DCS string behind does not eat the
#      redraw: the main screen comes back;
#   5. a child that never ends runs in the terminal's foreground in a group of its
#      own; Ctrl-Z does not leave it stopped, Ctrl-C ends it and the screen comes back.
# Usage: terminal_e2e.sh path/to/z80model
set -euo pipefail
bin=$(readlink -f "$1")
source "$(dirname "$0")/tmux_harness.sh"

# Like start, with a shell text run before the binary (a limit, variables) and the
# terminal's modes written to stty.txt once it has ended.
start_after() {
    harness_dir=$1
    local before=$2
    shift 2
    mkdir -p "$harness_dir"
    stop
    local command="$before; '$bin' $*; echo \"rc=\$?\" > rc.txt; stty -a > stty.txt; sleep 30"
    for _ in $(seq 20); do
        tm new-session -d -s e2e -x 80 -y 25 -c "$harness_dir" "$command" 2>/dev/null && return 0
        sleep 0.2
    done
    tm new-session -d -s e2e -x 80 -y 25 -c "$harness_dir" "$command"
}

# The process id of the binary: the one child of the pane's shell.
program_pid() {
    local shell_pid
    shell_pid=$(tm display -p -t e2e:0.0 '#{pane_pid}')
    for _ in $(seq 50); do
        local pid
        # ps, not a scan of /proc/*/stat: awk gives up on the first process that
        # ends during the scan, which under a busy test run is nearly every time.
        pid=$(ps -o pid= --ppid "$shell_pid" 2>/dev/null | head -1 | tr -d ' ')
        [ -n "$pid" ] && { echo "$pid"; return 0; }
        sleep 0.1
    done
    fail "no child of the pane's shell"
}

check_terminal_restored() {
    wait_file "$harness_dir/stty.txt"
    grep -qE '(^| )icanon( |$)' "$harness_dir/stty.txt" || fail "terminal left without icanon"
    grep -qE '(^| )echo( |$)' "$harness_dir/stty.txt" || fail "terminal left without echo"
    [ "$(tm display -p -t e2e:0.0 '#{alternate_on}')" = 0 ] || fail "alternate screen still on"
}

# 1. Signals whose default ends the process.
for signal in USR1 XCPU PIPE ALRM; do
    d="$work/signal-$signal"
    start_after "$d" "export TERM=xterm-256color"
    wait_for " Модель Z80 "
    kill -s "$signal" "$(program_pid)"
    wait_file "$d/rc.txt"
    [ "$(cat "$d/rc.txt")" != rc=0 ] || fail "SIG$signal did not end the program"
    check_terminal_restored
done

# 2. A write limit below the file: the save fails as a write error.
d="$work/limit"
mkdir -p "$d"
printf ':03000000010203F7\r\n:00000001FF\r\n' > "$d/prog.hex"
cp "$d/prog.hex" "$d/original.hex"
start_after "$d" "export TERM=xterm-256color; ulimit -f 4" prog.hex
wait_for " Модель Z80 "
keys Enter
wait_for "Загpужен файл: prog.hex"
keys M-d
wait_for "Чтение файла"
keys W Enter
wait_for "Начальный адpес"
keys Up
keys -l FFFF
keys Enter Enter
wait_for "Ошибка записи файла"
keys Escape
cmp -s "$d/prog.hex" "$d/original.hex" || fail "prog.hex changed by the failed save"
[ ! -e "$d/prog.bak" ] || fail "a backup appeared for a save that failed"
leave
check_terminal_restored

# 3. A terminal that cannot move the cursor.
d="$work/dumb"
start_after "$d" "export TERM=dumb"
wait_file "$d/rc.txt"
[ "$(cat "$d/rc.txt")" = rc=1 ] || fail "exit code with TERM=dumb: $(cat "$d/rc.txt")"
wait_for "the terminal cannot move the cursor (TERM=dumb)"

# 4. The shell as a child that leaves a DCS string open (ESC P, NUL, "-E").
d="$work/dcs"
mkdir -p "$d"
printf '#!/bin/sh\nprintf "\\033P\\000-E"\necho done > ran.txt\n' > "$d/dcs.sh"
chmod +x "$d/dcs.sh"
start_after "$d" "export TERM=xterm-256color SHELL='$d/dcs.sh'"
wait_for " Модель Z80 "
keys Escape
wait_for "Конец pаботы"
keys Down Enter
wait_file "$d/ran.txt"
# Given the time to pass the hand-over, the screen must be the debugger's again.
sleep 0.5
wait_for "PC=0000"
[ "$(tm display -p -t e2e:0.0 '#{alternate_on}')" = 1 ] || fail "the screen was not taken back"
leave

# 5. A child that never ends. It notes its process id, group and the terminal's
#    foreground group (fields 1, 5 and 8 of /proc/PID/stat).
d="$work/hang"
mkdir -p "$d"
cat > "$d/hang.sh" <<'SCRIPT'
#!/bin/sh
awk '{ print $1, $5, $8 }' /proc/$$/stat > groups.txt
exec sleep 1000
SCRIPT
chmod +x "$d/hang.sh"
start_after "$d" "export TERM=xterm-256color SHELL='$d/hang.sh'"
wait_for " Модель Z80 "
keys Escape
wait_for "Конец pаботы"
keys Down Enter
wait_file "$d/groups.txt"
read -r child group foreground < "$d/groups.txt"
[ "$child" = "$group" ] || fail "the child runs in the debugger's process group ($group)"
[ "$group" = "$foreground" ] || fail "the child is not in the terminal's foreground"
keys C-z
sleep 0.5
state=$(awk '{ print $3 }' "/proc/$child/stat" 2>/dev/null || echo gone)
[ "$state" != T ] || fail "Ctrl-Z left the child stopped"
keys C-c
wait_for "PC=0000"
for _ in $(seq 50); do [ -e "/proc/$child" ] || break; sleep 0.1; done
[ ! -e "/proc/$child" ] || fail "the child still runs after Ctrl-C"
leave

echo "terminal e2e: all passed"
