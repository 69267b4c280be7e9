#!/usr/bin/python3
"""Makes the manual's HTML page from docs/manual.md, for the packages and
the installers: the page and its pictures, laid out as in docs/ (the page
beside a folder "manual" of pictures), so that every link works as it does
in the repository.

usage: manual_html.py MANUAL.md OUTPUT_FOLDER

Uses Python-Markdown (Debian's python3-markdown); headings get the same
anchors as on the project's web pages. The same input gives the same bytes.
"""
import os
import re
import shutil
import sys

import markdown

STYLE = """
body { font-family: "DejaVu Sans", "Segoe UI", sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em;
       line-height: 1.45; color: #222; }
h1, h2, h3 { line-height: 1.2; }
h2 { border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 2em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; vertical-align: top; }
th { background: #f2f2f2; }
code, pre { background: #f5f5f5; }
pre { padding: 0.6em; overflow-x: auto; }
img { max-width: 100%; }
blockquote { margin-left: 1em; padding-left: 1em; border-left: 3px solid #ccc; }
"""


def slugify(text, separator):
    """GitHub's anchors: lower case, punctuation dropped, spaces become dashes."""
    text = re.sub(r"<[^>]*>", "", text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", separator)


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()

    title = text.splitlines()[0].lstrip("# ").strip()
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"],
                             extension_configs={"toc": {"slugify": slugify}})
    page = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n" % (title, STYLE, body))

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "manual.html"), "w", encoding="utf-8") as f:
        f.write(page)

    pictures = os.path.join(os.path.dirname(os.path.abspath(source)), "manual")
    shutil.rmtree(os.path.join(out, "manual"), ignore_errors=True)
    shutil.copytree(pictures, os.path.join(out, "manual"))


if __name__ == "__main__":
    main()
