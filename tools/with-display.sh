#!/usr/bin/env bash
# Runs a command with an X display of its own: a private Xvfb server
# (1920x1080, 24 bits, GLX through Mesa) and a private XDG_RUNTIME_DIR, both
# gone when the command ends. Qt Quick needs OpenGL, which the "offscreen"
# platform lacks. The display number is drawn at random from a high range
# and another is tried when it is taken: Xvfb writes no lock file here, and
# one started in another network namespace takes over the socket file of a
# number in use (the lowest free one is what -displayfd would pick), which
# tests running in a network namespace of their own connect through.
#
#   tools/with-display.sh COMMAND [ARG ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }

runtime="$(mktemp -d)"
chmod 700 "$runtime"
display_file="$runtime/display"
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

# The server writes its display number once it accepts connections; it
# ends at once when the number is taken.
for _ in $(seq 1 10); do
    number=$((1000 + RANDOM % 30000))
    : >"$display_file"
    Xvfb ":$number" -displayfd 3 -screen 0 "${TAVIN_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
        3>"$display_file" 2>"$runtime/xvfb.log" &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -s "$display_file" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$display_file" ] && break
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
done
[ -s "$display_file" ] || { cat "$runtime/xvfb.log" >&2; echo "with-display: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$display_file")"
export XDG_RUNTIME_DIR="$runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
set +e
"$@"
status=$?
set -e
exit $status
