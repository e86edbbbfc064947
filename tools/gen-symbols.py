#!/usr/bin/env python3
"""Writes the icon table "MaterialSymbolic.js" from the committed icon font.

One string constant per glyph of the font (the empty glyph aside), in
ascending code-point order, named after the glyph in upper camel case
("vector-square" -> VectorSquare, ten names spelled otherwise); then `keys`,
the two composite symbols and `getUrl`. The numeric and alpha glyphs sit on
the ASCII digits and capitals, the others on single private-use code points.

Usage: gen-symbols.py FONT OUTPUT          writes OUTPUT
       gen-symbols.py --check FONT OUTPUT  fails when OUTPUT is not what FONT gives
"""
import sys

from fontTools.ttLib import TTFont

# Glyph names whose constants are not plain upper camel case.
EXCEPTIONS = {
    "apple-ios": "AppleIOS",
    "apple-icloud": "AppleICloud",
    "printer-3d": "Printer3D",
    "rotate-3d": "Rotate3D",
    "signal-2g": "Signal2G",
    "signal-3g": "Signal3G",
    "signal-4g": "Signal4G",
    "signal-5g": "Signal5G",
    "video-3d": "Video3D",
    "video-4k-box": "Video4KBox",
}

# Two glyphs each. The name ending in Plus carries the minus glyph and the
# one ending in Minus the plus glyph, as the lens controls show them.
COMPOSITES = [
    ("ImageFilterCenterFocusPlus", "ImageFilterCenterFocus", "Minus"),
    ("ImageFilterCenterFocusMinus", "ImageFilterCenterFocus", "Plus"),
]


def constant_name(glyph):
    if glyph in EXCEPTIONS:
        return EXCEPTIONS[glyph]
    return "".join(part[:1].upper() + part[1:] for part in glyph.split("-"))


def literal(code_point):
    if code_point < 0x80:
        return '"%s"' % chr(code_point)
    return '"\\u%04X"' % code_point


def generate(font_path):
    cmap = TTFont(font_path).getBestCmap()
    entries = [(code, constant_name(glyph)) for code, glyph in sorted(cmap.items())]
    names = [name for _, name in entries]
    if len(set(names)) != len(names):
        sys.exit("two glyphs give the same constant name")
    lines = [
        "// The icon table: one constant per glyph of the icon font",
        '// "materialdesignicons-webfont.ttf" (family "Material Design Icons").',
        "// Written by tools/gen-symbols.py from that font; do not edit.",
        ".pragma library",
        "",
    ]
    lines += ["var %s = %s;" % (name, literal(code)) for code, name in entries]
    lines.append("")
    lines.append("var keys = [")
    lines += ['    "%s",' % name for name in names]
    lines.append("];")
    lines.append("")
    for name, first, second in COMPOSITES:
        lines.append("var %s = %s + %s;" % (name, first, second))
        lines.append('keys.push("%s");' % name)
    lines += [
        "",
        "// The image URL of a symbol (\"image://icon_provider/symbol/...\"), mirrored",
        "// left to right when asked; undefined for an empty symbol.",
        "function getUrl(symbol, mirror) {",
        "    if (!symbol)",
        "        return undefined;",
        '    return "image://icon_provider/symbol/" + symbol + (mirror ? "/mirror" : "");',
        "}",
        "",
    ]
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    if len(args) != 2:
        sys.exit(__doc__)
    text = generate(args[0])
    if check:
        with open(args[1], encoding="utf-8") as f:
            if f.read() != text:
                sys.exit("%s is not what %s gives: run tools/gen-symbols.py" % (args[1], args[0]))
        return
    with open(args[1], "w", encoding="utf-8") as f:
        f.write(text)


main()
