#!/usr/bin/env python3
"""Fails when a file of the SDK includes a header of a higher layer.

Layers, lowest first:
  core;
  log, run, time, ext (thin wrappers of outside libraries, among them the
    process thread pool ext/bst, ZeroMQ, OpenSSL and
    libcurl's e-mail ext/curl) and util (with its
    buses, executors and recording manager, the container helpers cntr and
    the access helpers auth);
  po and xtn, with the interfaces extensions implement (res, tsf);
  the schemas (pb);
  msg, with the combined transformers built on the schemas (tsfc), and the
    projection model, its conversion from the schema and the projection
    math and shader generation (prj, prj/qt/scenegraph), which stay free of
    Qt's QML side so the PTO tools link without it;
  contracts (and pipes);
  cmp (cmp/msg among them);
  sch;
  lyr, with the transports it drives (net, ptc), in sub-layers, lowest
    first: the files of lyr itself with net and ptc; lyr/msg/sys; the system
    layers lyr/msg/system_v1 and lyr/msg/system_v2; the presentation layer
    lyr/prs; the services controller lyr/mgr;
  gui, with the video display paths (the GStreamer one in gui/gst, the
    player over FFmpeg and Qt in gui/media), the QML-facing projection
    types (prj/qt), the object list
    model they are listed in (ext0/qt) and the QML face of e-mail
    (ext/qt/curl);
  app.
A file may include its own layer and those below it; what a low layer must
call higher up is passed in (a function or an interface), not included.
Nor may it name a higher layer's namespace in a forward declaration
("namespace tavin::lyr::msg::sys { class Message; }" in cmp): that is the
same dependency without the include.

A header in a folder named "detail" is plumbing of the folder above it:
only files of that parent folder (and of the detail folder itself) include
it.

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
    "msg": 5, "tsfc": 5, "prj": 5, "prj/qt/scenegraph": 5,
    "contracts": 6,
    "cmp": 7,
    "sch": 8,
    "lyr": 9.0, "net": 9.0, "ptc": 9.0,
    "lyr/msg/sys": 9.1,
    "lyr/msg/system_v1": 9.2, "lyr/msg/system_v2": 9.2,
    "lyr/prs": 9.3,
    "lyr/mgr": 9.4,
    "ext/curl": 1,
    "ext/qt/curl": 10,
    "gui": 10, "prj/qt": 10, "ext0/qt": 10,
    # The renderers drive Qt Quick's scene graph and read the QML nodes.
    "prj/qt/scenegraph/q_view_renderer.h": 10, "prj/qt/scenegraph/q_view_renderer.cpp": 10,
    "prj/qt/scenegraph/q_scene_renderer.h": 10, "prj/qt/scenegraph/q_scene_renderer.cpp": 10,
    "app": 11,
}

# Upward includes still to be moved out, by file (relative to the source
# root); none are left.
KNOWN_EXCEPTIONS: set = set()

# Upward forward declarations still to be moved out, by file: the
# transformer sink of the extension interface names the component layer's
# base-type message.
KNOWN_DECLARATIONS = {"sdk/src/tavin/tsf/sink.h"}

# Schema messages may be named opaquely from any layer (the holders of core
# carry them): a forward declaration of a generated type needs nothing of
# the schema layer.
OPAQUE_ANYWHERE = {"pb"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"tavin/([^"]+)"')
# "namespace tavin::a::b {": a declaration in (or of) that namespace.
NAMESPACE = re.compile(r'^\s*namespace\s+tavin::([\w:]+)\s*\{')


def layer_of(path):
    parts = path.split("/")
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if key in LAYERS:
            return key, LAYERS[key]
    return None, None


def detail_owner(path):
    """The folder a detail header belongs to, or None for other headers."""
    parts = path.split("/")
    if "detail" not in parts[:-1]:
        return None
    index = len(parts) - 2 - parts[:-1][::-1].index("detail")
    return "/".join(parts[:index])


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    base = root / "sdk" / "src" / "tavin"
    failures = []
    unused = set(KNOWN_EXCEPTIONS) | set(KNOWN_DECLARATIONS)
    for source in sorted(base.rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        relative = source.relative_to(root).as_posix()
        own_path = source.relative_to(base).as_posix()
        own_folder = own_path.rsplit("/", 1)[0] if "/" in own_path else ""
        own_name, own = layer_of(own_path)
        if own is None:
            failures.append(f"{relative}: no layer for its folder")
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match:
                included = match.group(1)
                name, layer = layer_of(included)
                if layer is None:
                    failures.append(f"{relative}:{number}: no layer for tavin/{included}")
                    continue
                if layer > own:
                    if relative in KNOWN_EXCEPTIONS:
                        unused.discard(relative)
                        continue
                    failures.append(f"{relative}:{number}: {own_name} includes higher layer {name} (tavin/{included})")
                owner = detail_owner(included)
                if owner is not None and own_folder != owner and not own_folder.startswith(owner + "/detail"):
                    failures.append(f"{relative}:{number}: includes tavin/{included}, a detail header of {owner}")
                continue
            match = NAMESPACE.match(line)
            if match:
                named = match.group(1).replace("::", "/")
                name, layer = layer_of(named)
                if layer is None or layer <= own or name in OPAQUE_ANYWHERE:
                    continue
                if relative in KNOWN_DECLARATIONS:
                    unused.discard(relative)
                    continue
                failures.append(f"{relative}:{number}: {own_name} declares in higher layer {name} (tavin::{match.group(1)})")
    for relative in sorted(unused):
        failures.append(f"{relative}: listed as a known exception but names no higher layer; remove it from the list")
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} include(s) against the layer order")
        return 1
    print("Includes go down the layers.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
