#!/usr/bin/env bash
# Installs the dependencies, builds Qelvane and starts it.
# Arguments are handed to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qelvane
exec "$root/build/bin/qelvane" "$@"
