#!/usr/bin/env python3
"""Fails when a file of the SDK includes a header of a higher layer.

Layers, lowest first: core; the runtime (log, run, time, po and the process
thread pool ext/bst); util with its container and access helpers (cntr,
auth); the schemas with the envelope helpers built on them alone (pb, msg,
msg/container: time stamps, readers, the message builder) and the logger's
event form (log/pb); contracts and pipes (contracts, util/bus,
util/exec) with the interfaces plug-ins implement (res); cmp; sch; the
message components (cmp/msg, ext/hwmon); extensions (xtn, tsf, tsfc); the
system layers and transports with the recording manager they drive (lyr,
ext, net, ptc); presentation and the services controller (lyr/prs,
ext/openssl, lyr/mgr); the application (gui, prj, app). The recording
manager (util/rec) sits with the buses it uses, the application
information (util/app) with util. A file may include
its own layer and those below it; what a low layer must call higher up is
passed in instead.

Usage: check_include_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# Longest matching prefix wins.
LAYERS = {
    "core": 0,
    "log": 1, "run": 1, "time": 1, "po": 1, "ext/bst": 1,
    "util": 2, "cntr": 2, "auth": 2,
    "pb": 3, "msg": 3, "log/pb": 3,
    "contracts": 4, "util/bus": 4, "util/exec": 4, "util/rec": 4, "res": 4,
    "cmp": 5,
    "sch": 6,
    "cmp/msg": 7, "ext/hwmon": 7,
    "xtn": 8, "tsf": 8, "tsfc": 8,
    "lyr": 9, "ext": 9, "net": 9, "ptc": 9, 
    "lyr/prs": 10, "ext/openssl": 10,
    # The services controller joins the presentation side and the system
    # layers, and hands the server layer its key generator.
    "lyr/mgr": 10,
    # The presentation message is vocabulary shared by every layer that
    # presents or selects data (resource queries among them).
    "lyr/prs/message.h": 9, "lyr/prs/message.cpp": 9,
    "gui": 11, "prj": 11, "app": 11,
}

# Upward includes still to be moved out, by file (relative to the source
# root); none are left.
KNOWN_EXCEPTIONS: set = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"tavin/([^"]+)"')


def layer_of(path):
    parts = path.split("/")
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if key in LAYERS:
            return key, LAYERS[key]
    return None, None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    base = root / "sdk" / "src" / "tavin"
    failures = []
    unused = set(KNOWN_EXCEPTIONS)
    for source in sorted(base.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        relative = source.relative_to(root).as_posix()
        own_name, own = layer_of(source.relative_to(base).as_posix())
        if own is None:
            failures.append(f"{relative}: no layer for its folder")
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name, layer = layer_of(match.group(1))
            if layer is None:
                failures.append(f"{relative}:{number}: no layer for tavin/{match.group(1)}")
            elif layer > own:
                if relative in KNOWN_EXCEPTIONS:
                    unused.discard(relative)
                    continue
                failures.append(f"{relative}:{number}: {own_name} includes higher layer {name} (tavin/{match.group(1)})")
    for relative in sorted(unused):
        failures.append(f"{relative}: listed as a known exception but includes no higher layer; remove it from the list")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} include(s) against the layer order")
        return 1
    print("Includes go down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
