#!/usr/bin/env python3
"""Fails when a file of the SDK includes a header of a higher layer.

Layers, lowest first:
  core;
  log, run, time, ext (thin wrappers of outside libraries, among them the
    process thread pool ext/bst, ZeroMQ and OpenSSL) and util (with its
    buses, executors and recording manager, the container helpers cntr and
    the access helpers auth);
  po and xtn, with the interfaces extensions implement (res, tsf);
  the schemas (pb);
  the GStreamer display path (ext/gst), which reads the schemas' codec
    descriptions;
  msg, with the combined transformers built on the schemas (tsfc), and the
    projection model, its conversion from the schema and the projection
    math and shader generation (prj, prj/qt/scenegraph), which stay free of
    Qt's QML side so the PTO tools link without it;
  ext/qt, the video player over FFmpeg and Qt, which reads schema enums,
    program options and the data-item readers of msg;
  contracts (and pipes);
  cmp (cmp/msg among them);
  sch;
  lyr, with the transports it drives (net, ptc);
  gui, with the QML-facing projection types (prj/qt);
  app.
A file may include its own layer and those below it; what a low layer must
call higher up is passed in (a function or an interface), not included.

Usage: check_include_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

# Longest matching prefix wins.
LAYERS = {
    "core": 0,
    "log": 1, "run": 1, "time": 1, "ext": 1, "util": 1, "cntr": 1, "auth": 1,
    "po": 2, "xtn": 2, "res": 2, "tsf": 2,
    "pb": 3,
    "ext/gst": 4,
    "msg": 5, "tsfc": 5, "prj": 5, "prj/qt/scenegraph": 5,
    "ext/qt": 5.5,
    "contracts": 6,
    "cmp": 7,
    "sch": 8,
    "lyr": 9, "net": 9, "ptc": 9,
    "gui": 10, "prj/qt": 10,
    "app": 11,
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
