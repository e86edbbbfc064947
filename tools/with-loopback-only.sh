#!/usr/bin/env bash
# Runs a command in a network namespace of its own whose only interface is
# loopback (brought up here): whatever the command tries, nothing it sends
# leaves the machine. Root gets a plain network namespace (so it can still
# switch users, as a database cluster's owner); others a user namespace too.
#
#   tools/with-loopback-only.sh COMMAND [ARG ...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }
if [ "$(id -u)" = 0 ]; then flags=-n; else flags=-rn; fi
exec unshare $flags sh -c 'ip link set lo up && exec "$@"' loopback-only "$@"
