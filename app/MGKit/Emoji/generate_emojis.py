#!/usr/bin/env python3
"""Writes emojis.json, the project emoji picker's catalogue, from Unicode's emoji-test.txt.

Source: emoji-test.txt of the Unicode emoji data (Debian package unicode-data,
/usr/share/unicode/emoji/emoji-test.txt). Licence: the Unicode License / Terms of Use,
https://www.unicode.org/terms_of_use.html and https://www.unicode.org/license.txt.

Only fully-qualified emojis are taken, without the skin-tone variants (a picker grid of
project marks does not need five of each person). Sections are Unicode's groups; an entry's
keywords are its subgroup (such as "face-smiling") and its group's name in lower case.

    python3 generate_emojis.py [emoji-test.txt] [emojis.json]
"""
import json
import os
import sys

SOURCE = "/usr/share/unicode/emoji/emoji-test.txt"
HERE = os.path.dirname(os.path.abspath(__file__))
SKIN_TONES = {0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF}

# Offered first, in this order: marks that suit a project.
COMMON = [
    "🚀", "⭐", "🔥", "💡", "🦎", "🐢", "📦", "🛠️", "🔧", "🧪", "🎨", "📱",
    "💻", "🌐", "📚", "🎮", "🤖", "🧠", "⚡", "🌱", "🐛", "🔒", "📝", "🎯",
]


def read(path):
    groups = []
    group = subgroup = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# group:"):
                group = {"name": line.split(":", 1)[1].strip(), "emojis": []}
                groups.append(group)
                continue
            if line.startswith("# subgroup:"):
                subgroup = line.split(":", 1)[1].strip()
                continue
            if not line or line.startswith("#"):
                continue
            fields, _, comment = line.partition("#")
            points, _, status = fields.partition(";")
            if status.strip() != "fully-qualified":
                continue
            codes = [int(p, 16) for p in points.split()]
            if SKIN_TONES.intersection(codes):
                continue
            # "😀 E1.0 grinning face"
            emoji, version, name = comment.strip().split(" ", 2)
            if emoji != "".join(map(chr, codes)) or not version.startswith("E"):
                raise SystemExit(f"unexpected line: {line}")
            group["emojis"].append({
                "emoji": emoji,
                "name": name,
                "keywords": [subgroup, group["name"].lower()],
            })
    return [g for g in groups if g["emojis"]]


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "emojis.json")
    groups = read(source)
    seen = set()
    for g in groups:
        for e in g["emojis"]:
            if e["emoji"] in seen:
                raise SystemExit(f"repeated emoji {e['emoji']}")
            seen.add(e["emoji"])
    missing = [c for c in COMMON if c not in seen]
    if missing:
        raise SystemExit(f"common emojis not in any group: {missing}")
    catalogue = {
        "source": "Unicode emoji-test.txt (unicode-data), fully-qualified, without skin-tone variants",
        "license": "Unicode License, https://www.unicode.org/license.txt",
        "common": COMMON,
        "groups": groups,
    }
    with open(target, "w", encoding="utf-8") as f:
        f.write(encode(catalogue))


def encode(catalogue):
    """One entry a line, so that a regenerated file diffs by entry."""
    def j(v):
        return json.dumps(v, ensure_ascii=False)
    lines = ["{"]
    for key in ("source", "license"):
        lines.append(f" {j(key)}: {j(catalogue[key])},")
    lines.append(f' "common": {j(catalogue["common"])},')
    lines.append(' "groups": [')
    for gi, g in enumerate(catalogue["groups"]):
        lines.append(f'  {{"name": {j(g["name"])}, "emojis": [')
        entries = [f"   {j(e)}" for e in g["emojis"]]
        lines.append(",\n".join(entries))
        lines.append("  ]}" + ("," if gi + 1 < len(catalogue["groups"]) else ""))
    lines.append(" ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
