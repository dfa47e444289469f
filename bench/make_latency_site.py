#!/usr/bin/env python3
"""Writes the site of the latency benchmark into FOLDER and prints the path of
every file it wrote, relative to FOLDER, one a line.

    make_latency_site.py FOLDER

index.html names 5 stylesheets (css/), 8 scripts (js/) and 12 images (img/);
each stylesheet names one background image of its own (img/), which a copier
can only learn of once that stylesheet has arrived. 31 files in all, the same
bytes on every call, so that runs on different days compare.
"""
import pathlib
import random
import sys

STYLESHEETS = 5
SCRIPTS = 8
IMAGES = 12


def page():
    head = [f'<link rel="stylesheet" type="text/css" href="css/style{i}.css">' for i in range(1, STYLESHEETS + 1)]
    head += [f'<script type="text/javascript" src="js/part{i}.js"></script>' for i in range(1, SCRIPTS + 1)]
    body = [f'<p>Section {i}</p>\n<img src="img/photo{i:02}.jpg" width="160" height="120" alt="photo {i}">'
            for i in range(1, IMAGES + 1)]
    return ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Latency bench</title>\n"
            + "\n".join(head) + "\n</head>\n<body>\n" + "\n".join(body) + "\n</body>\n</html>\n")


def stylesheet(i, rng):
    rules = [f".box{i}-{n} {{ margin: {rng.randrange(20)}px; color: #{rng.randrange(1 << 24):06x}; }}"
             for n in range(40)]
    return f".panel{i} {{ background: url(../img/back{i}.png) repeat-x; }}\n" + "\n".join(rules) + "\n"


def script(i, rng):
    lines = [f"var part{i}_{n} = {rng.randrange(10 ** 6)};" for n in range(rng.randrange(200, 600))]
    return "\n".join(lines) + "\n"


def write_site(folder):
    rng = random.Random(20240607)
    files = {"index.html": page().encode()}
    for i in range(1, STYLESHEETS + 1):
        files[f"css/style{i}.css"] = stylesheet(i, rng).encode()
        files[f"img/back{i}.png"] = rng.randbytes(rng.randrange(1024, 8192))
    for i in range(1, SCRIPTS + 1):
        files[f"js/part{i}.js"] = script(i, rng).encode()
    for i in range(1, IMAGES + 1):
        files[f"img/photo{i:02}.jpg"] = rng.randbytes(rng.randrange(4096, 65536))
    for name, data in files.items():
        path = pathlib.Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return sorted(files)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print("\n".join(write_site(sys.argv[1])))
