"""Prints what a machine-readable (DEP-5) copyright file says of every file, as Debian's own
parser reads it: the licence's name, the copyright holders and the licence text, one after the
other. A file the parser rejects ends the script with an error.

Usage: /usr/bin/python3 dep5_licence.py COPYRIGHT
"""

import sys

from debian import copyright

with open(sys.argv[1], encoding="utf-8") as f:
    paragraph = copyright.Copyright(f, strict=True).find_files_paragraph("any/file")
if paragraph is None:
    sys.exit("no Files paragraph covers every file")
print(paragraph.license.synopsis)
print(paragraph.copyright)
print(paragraph.license.text)
