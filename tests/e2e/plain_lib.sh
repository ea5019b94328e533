# Shared by the end-to-end scripts that run build/kobcfg without a terminal: a scratch folder as
# the current one, removed at the end. Source it with the path of kobcfg as $1.
set -euo pipefail

KOBCFG=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Opens descriptor 5 on a pipe whose reader has gone: a write to it raises SIGPIPE, or fails
# with EPIPE where SIGPIPE is ignored. The reader opens first, so that the writer does not wait.
open_gone_pipe() {
    mkfifo "$WORK/gone"
    exec 4<> "$WORK/gone" 5> "$WORK/gone" 4<&-
}
