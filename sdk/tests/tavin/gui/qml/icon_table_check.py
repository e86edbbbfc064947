"""Checks the icon table "MaterialSymbolic.js" against the committed icon
font, read with fontTools, and the icon names the QML tree uses against the
table. Prints what is wrong and exits 1, or exits 0.

Usage: icon_table_check.py FONT TABLE QML_ROOT...
"""
import json
import pathlib
import re
import sys

from fontTools.ttLib import TTFont

font_path, table_path, *qml_roots = sys.argv[1:]
problems = []

text = pathlib.Path(table_path).read_text(encoding="utf-8")
constants = {}
order = []
for name, literal in re.findall(r'^var (\w+) = ("(?:[^"\\]|\\.)*");$', text, re.M):
    constants[name] = json.loads(literal)
    order.append(name)
for name, first, second in re.findall(r"^var (\w+) = (\w+) \+ (\w+);$", text, re.M):
    constants[name] = constants[first] + constants[second]
keys_block = re.search(r"^var keys = \[\n(.*?)\n\];$", text, re.M | re.S).group(1)
keys = re.findall(r'"(\w+)"', keys_block) + re.findall(r'^keys\.push\("(\w+)"\);$', text, re.M)

cmap = TTFont(font_path).getBestCmap()


def expect(condition, what):
    if not condition:
        problems.append(what)


expect(len(keys) == 2896, "keys holds %d names, not 2896" % len(keys))
expect(keys[:2894] == order, "keys is not the constants in declaration order")
expect(constants.get("Numeric7") == "7", "Numeric7 is not \"7\"")
expect(constants.get("AlphaZ") == "Z", "AlphaZ is not \"Z\"")
expect(constants.get("VectorSquare") == "\uf001", "VectorSquare is not U+F001")
expect(constants[order[-1]] == "\ufb2b", "the last constant is not U+FB2B")
expect(constants.get("ImageFilterCenterFocusPlus") == constants["ImageFilterCenterFocus"] + constants["Minus"],
       "ImageFilterCenterFocusPlus does not carry the minus glyph")
expect(constants.get("ImageFilterCenterFocusMinus") == constants["ImageFilterCenterFocus"] + constants["Plus"],
       "ImageFilterCenterFocusMinus does not carry the plus glyph")
points = [constants[name] for name in order]
expect(all(len(p) == 1 for p in points), "a constant is not one character")
expect(len(set(points)) == len(points), "two constants share a code point")
expect(sorted(ord(p) for p in points) == [ord(p) for p in points], "constants not in code-point order")
expect(sorted(cmap) == [ord(p) for p in points], "the constants are not the font's code points")
for name in ["Cassette", "TrashCan", "Restore", "ArrowSplitVertical", "ArrowSplitHorizontal", "AppleIOS",
             "Printer3D", "Video4KBox"]:
    expect(name in constants, "%s missing" % name)
for name in order:
    glyph = cmap.get(ord(constants[name]), "")
    plain = "".join(part[:1].upper() + part[1:] for part in glyph.split("-"))
    expect(plain.lower() == name.lower(), "%s names the glyph %s" % (name, glyph))

# Names the QML uses: Symbols.Name, and quoted names on lines about symbols.
used = set()
for root in qml_roots:
    for path in list(pathlib.Path(root).rglob("*.qml")) + list(pathlib.Path(root).rglob("*.js")):
        if path.name == "MaterialSymbolic.js":
            continue
        for line in path.read_text(encoding="utf-8").splitlines():
            used.update((m, path.name) for m in re.findall(r"\bSymbols\.([A-Za-z]\w*)", line))
            if re.search(r"\bsymbol\b", line, re.I):
                used.update((m, path.name) for m in re.findall(r'"([A-Z][A-Za-z0-9]*)"', line))
functions = {"getUrl", "keys"}
for name, where in sorted(used):
    expect(name in constants or name in functions, "%s uses %s, which is not in the table" % (where, name))
expect(len(used) > 0, "no icon names found in the QML tree")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
