# Shared by the tmux tests: set bin, source it, then
#   start DIR [ARGS...]   runs the binary in DIR on a private tmux server, 80 x 25;
#   wait_for TEXT         waits up to 10 s for a fixed text on the pane;
#   wait_gone TEXT        waits up to 10 s for it to leave the pane;
#   wait_file FILE        waits up to 10 s for a file that is not empty;
#   pane_text             the pane as text;   row N   its line N;
#   keys KEY...           tmux send-keys;     stop    ends the server;
#   leave                 Esc and Enter on the exit box; fails unless the binary
#                         ended with code 0;
#   fail MESSAGE          prints the pane, exits 1.
# $work is a fresh folder, removed at exit; HOME is a folder inside it, and the
# user's editor choice is dropped, so nothing of the user's own set-up reaches a
# test. The pane's shell writes rc.txt in DIR with the exit code once the binary
# has ended.
: "${bin:?set bin before sourcing tmux_harness.sh}"
export TERM=xterm-256color
unset TMUX
harness_socket="z80e2e-$$-$RANDOM"
harness_dir=
work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME"
unset VISUAL EDITOR COMSPEC

tm() { tmux -L "$harness_socket" -f /dev/null "$@"; }
pane_text() { tm capture-pane -p -t e2e:0.0; }
row() { pane_text | sed -n "${1}p"; }
keys() { tm send-keys -t e2e:0.0 "$@"; }
stop() { tm kill-server >/dev/null 2>&1 || true; }
trap 'stop; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- pane:" >&2
    pane_text >&2 || true
    exit 1
}

wait_for() {
    for _ in $(seq 100); do
        pane_text | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "never saw: $1"
}

wait_gone() {
    for _ in $(seq 100); do
        pane_text | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "still shown: $1"
}

wait_file() {
    for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
    fail "no $1"
}

start() {
    harness_dir=$1
    shift
    mkdir -p "$harness_dir"
    stop
    local command="'$bin' $*; echo \"rc=\$?\" > rc.txt; sleep 30"
    # A server that is still going away refuses the new session: try again.
    for _ in $(seq 20); do
        tm new-session -d -s e2e -x 80 -y 25 -c "$harness_dir" "$command" 2>/dev/null && return 0
        sleep 0.2
    done
    tm new-session -d -s e2e -x 80 -y 25 -c "$harness_dir" "$command"
}

# rc.txt is removed afterwards, so that a later start is waited for afresh.
leave() {
    keys Escape
    wait_for "Конец pаботы"
    keys Enter
    wait_file "$harness_dir/rc.txt"
    [ "$(cat "$harness_dir/rc.txt")" = rc=0 ] || fail "exit code: $(cat "$harness_dir/rc.txt")"
    rm -f "$harness_dir/rc.txt"
}

# The same for a program started by hand in an interactive shell whose prompt
# is "sh> ": the shell's own $? is the exit code.
leave_to_shell() {
    keys Escape
    wait_for "Конец pаботы"
    keys Enter
    wait_for "sh>"
    keys -l 'echo "rc=$?"'
    keys Enter
    wait_for "rc=0"
}
