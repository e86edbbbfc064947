#!/usr/bin/env bash
# Runs a command with an X display of its own: a private Xvfb server
# (1920x1080, 24 bits, GLX through Mesa) and a private XDG_RUNTIME_DIR, both
# gone when the command ends. Qt Quick needs OpenGL, which the "offscreen"
# platform lacks. The server picks a free display number itself
# (-displayfd), so parallel tests never race for one.
#
#   tools/with-display.sh COMMAND [ARG ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }

runtime="$(mktemp -d)"
chmod 700 "$runtime"
display_file="$runtime/display"
Xvfb -displayfd 3 -screen 0 "${TAVIN_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
    3>"$display_file" 2>"$runtime/xvfb.log" &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

# The server writes its display number once it accepts connections.
for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$runtime/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[ -s "$display_file" ] || { echo "with-display: Xvfb did not start within 5 s" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$display_file")"
export XDG_RUNTIME_DIR="$runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
set +e
"$@"
status=$?
set -e
exit $status
