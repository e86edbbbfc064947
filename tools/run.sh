#!/usr/bin/env bash
# Installs the dependencies, builds Qelvane and starts it, serving on
# 127.0.0.1 only and with discovery off, so that trying it sends nothing
# beyond this machine. Arguments are handed to the program.
#
#   QELVANE_URL        control address (default tcp://127.0.0.1:12345;
#                      events are published at its port plus one)
#   QELVANE_DISCOVERY  "on" leaves discovery to the program's defaults:
#                      it then broadcasts on the local network
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qelvane tavin_python_protos
options=(--v2-ser-net-url "${QELVANE_URL:-tcp://127.0.0.1:12345}")
if [[ "${QELVANE_DISCOVERY:-off}" != on ]]; then
  options+=(--v2-discovery off --discoverer-service off)
fi
exec "$root/build/bin/qelvane" "${options[@]}" "$@"
