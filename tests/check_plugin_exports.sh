#!/usr/bin/env bash
# Checks that an executable exports the projection module's plug-in entry
# points and carries its plug-in metadata: the interface id and the class
# name in the ".qtmetadata" section (Qt's section name on ELF).
#
#   tests/check_plugin_exports.sh EXECUTABLE
set -euo pipefail
executable="$1"
symbols="$(nm -D --defined-only "$executable")"
for name in qt_plugin_instance qt_plugin_query_metadata; do
    grep -qw "$name" <<<"$symbols" || { echo "$executable does not export $name" >&2; exit 1; }
done
# The section's bytes, from objdump's hex columns.
metadata="$(objdump -s -j .qtmetadata "$executable" | awk '/^ [0-9a-f]+ / { print $2 $3 $4 $5 }' | xxd -r -p | tr -c '[:print:]' '.')"
for text in "QTMETADATA !" "org.qt-project.Qt.QQmlExtensionInterface/1.0" "QProjectionQmlPlugin"; do
    grep -qF "$text" <<<"$metadata" || { echo "no \"$text\" in the plug-in metadata: $metadata" >&2; exit 1; }
done
# No module URI: the plug-in declares no metadata file.
if grep -qF "uri" <<<"$metadata"; then echo "unexpected uri entry: $metadata" >&2; exit 1; fi
echo "exports and metadata present"
