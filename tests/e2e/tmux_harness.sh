# Shared by the tmux tests: source it, set bin, then
#   start DIR [ARGS...]   runs the binary in DIR on a private tmux server, 80 x 25;
#   wait_for TEXT         waits up to 10 s for a fixed text on the pane;
#   pane_text             the pane as text;   keys KEY...   tmux send-keys;
#   stop                  ends the server.   fail MESSAGE   prints the pane, exits 1.
# The pane's shell writes rc.txt with the exit code once the binary has ended.
: "${bin:?set bin before sourcing tmux_harness.sh}"
export TERM=xterm-256color
unset TMUX
harness_socket="z80e2e-$$-$RANDOM"

tm() { tmux -L "$harness_socket" -f /dev/null "$@"; }
pane_text() { tm capture-pane -p -t e2e:0.0; }
keys() { tm send-keys -t e2e:0.0 "$@"; }
stop() { tm kill-server >/dev/null 2>&1 || true; }
trap stop EXIT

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

start() {
    local dir=$1
    shift
    mkdir -p "$dir"
    stop
    tm new-session -d -s e2e -x 80 -y 25 -c "$dir" "'$bin' $*; echo \"rc=\$?\" > rc.txt; sleep 30"
}
