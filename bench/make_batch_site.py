#!/usr/bin/env python3
"""Writes a site of PAGES pages that share most of what they name, and its list.

    make_batch_site.py FOLDER PAGES BASE_URL

Every page names one stylesheet (with two backgrounds), one script and two
pictures that all pages share, and three pictures of its own; FOLDER/list.txt
holds the pages' addresses under BASE_URL, one a line.
"""
import os
import sys


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    folder, pages, base = sys.argv[1], int(sys.argv[2]), sys.argv[3].rstrip("/")
    write(f"{folder}/css/site.css", b"body { background: url(../img/paper.png); }\n"
                                    b"h1 { background: url(../img/band.png); }\n")
    write(f"{folder}/js/site.js", b"var site = 1;\n" * 200)
    for name in ("paper", "band", "logo", "icon"):
        write(f"{folder}/img/{name}.png", os.urandom(4000))
    addresses = []
    for page in range(1, pages + 1):
        own = "".join(f'<img src="../img/p{page}-{i}.png">' for i in range(3))
        for i in range(3):
            write(f"{folder}/img/p{page}-{i}.png", os.urandom(3000))
        html = ('<!DOCTYPE html><html><head><link rel="stylesheet" href="../css/site.css">'
                '<script src="../js/site.js"></script></head><body><h1>Page %d</h1>'
                '<img src="../img/logo.png"><img src="../img/icon.png">%s</body></html>\n' % (page, own))
        write(f"{folder}/pages/page{page}.html", html.encode())
        addresses.append(f"{base}/pages/page{page}.html")
    write(f"{folder}/list.txt", ("\n".join(addresses) + "\n").encode())


if __name__ == "__main__":
    main()
