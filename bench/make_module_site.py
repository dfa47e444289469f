#!/usr/bin/env python3
"""Writes the site of the module benchmark into FOLDER and prints the path of
every file it wrote, relative to FOLDER, one a line.

    make_module_site.py FOLDER

index.html loads one module script (js/main.js) and preloads another; the
graph holds a module of about 1 MB (js/big.js: functions with strings,
template literals, regular expressions and comments, as a bundler's vendor
chunk has), two small ones, a stylesheet and four images. The same bytes on
every call, so that runs on different days compare.
"""
import pathlib
import random
import sys

BIG_MODULE_BYTES = 1 << 20
IMAGES = 4


def page():
    images = "\n".join(f'<img src="img/photo{i}.jpg" width="160" height="120" alt="photo {i}">'
                       for i in range(1, IMAGES + 1))
    return ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Module bench</title>\n"
            '<link rel="stylesheet" href="css/app.css">\n'
            '<link rel="modulepreload" href="js/util.js">\n'
            '<script type="module" src="js/main.js"></script>\n'
            "</head>\n<body>\n<div id=\"app\"></div>\n" + images + "\n</body>\n</html>\n")


def big_module(rng):
    parts = ['import { clamp } from "./util.js";\n']
    n = 0
    while sum(len(p) for p in parts) < BIG_MODULE_BYTES:
        n += 1
        parts.append(
            f"/* part {n}: generated */\n"
            f"export function part{n}(value) {{\n"
            f"  const label = \"item-{n}-{rng.randrange(10 ** 6)}\";\n"
            f"  const note = `value ${{clamp(value, 0, {rng.randrange(1000)})}} of {n}`;\n"
            f"  if (/^[a-z]+-{n}$/.test(label)) return note.length / {rng.randrange(1, 9)};\n"
            f"  return label + ':' + note; // {rng.randrange(10 ** 9):x}\n"
            "}\n")
    return "".join(parts)


def write(folder, name, text):
    path = folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text if isinstance(text, bytes) else text.encode())
    print(name)


def main():
    folder = pathlib.Path(sys.argv[1])
    rng = random.Random(20261213)
    write(folder, "index.html", page())
    write(folder, "js/main.js",
          'import { part1 } from "./big.js";\nimport { clamp } from "./util.js";\n'
          'document.getElementById("app").textContent = part1(clamp(5, 0, 9));\n')
    write(folder, "js/util.js", "export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));\n")
    write(folder, "js/big.js", big_module(rng))
    write(folder, "css/app.css", "#app { background: url(../img/back.png); }\n")
    write(folder, "img/back.png", bytes(rng.randrange(256) for _ in range(2000)))
    for i in range(1, IMAGES + 1):
        write(folder, f"img/photo{i}.jpg", bytes(rng.randrange(256) for _ in range(20000)))


if __name__ == "__main__":
    main()
