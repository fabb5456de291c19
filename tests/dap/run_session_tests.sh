#!/bin/sh
# Runs the protocol client's session tests against the binary. Skipped (77)
# when Node.js or the client packages are missing, which scripts/install-deps.sh
# test installs; under CI=true a missing piece fails instead.
#   run_session_tests.sh Z80MODEL EXAMPLES_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
missing=""
command -v node >/dev/null 2>&1 || missing="node"
[ -d "$here/node_modules/@vscode/debugadapter-testsupport" ] ||
    missing="$missing the npm packages of tests/dap (scripts/install-deps.sh test)"
if [ -n "$missing" ]; then
    echo "skipped: missing $missing"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
Z80MODEL="$1" EXAMPLES="$2" exec node --test "$here/session.test.js"
