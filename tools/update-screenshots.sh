#!/bin/bash
# Copies the screenshots the test suite makes (build/screenshots/, written
# by the window and view tests with fixed settings) into docs/screenshots/
# for the README. Run the suite first; screenshots of failed looks
# ("failed_*") are left out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
from=$build/screenshots
to=$here/docs/screenshots
if [ ! -d "$from" ]; then
    echo "No screenshots in $from: run the test suite first." >&2
    exit 1
fi
mkdir -p "$to"
copied=0
for picture in "$from"/*.png; do
    [ -e "$picture" ] || continue
    case $(basename "$picture") in failed_*) continue ;; esac
    cp "$picture" "$to/"
    copied=$((copied + 1))
done
echo "$copied screenshots copied to $to"
