#!/usr/bin/env bash
# Runs a command in a private D-Bus session with its own secret service: a
# gnome-keyring daemon whose login keyring lives in a temporary home and is
# unlocked with a throw-away password. Nothing of the caller's home or
# session bus is touched; all of it is gone when the command ends.
#
#   tools/with-keyring.sh COMMAND [ARG ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$home/run}"
export TAVIN_KEYRING_RUN=1
# Not exec: the trap removes the home when the session ends.
dbus-run-session -- sh -c \
    'printf %s keyring-test-pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    keyring "$@"
