"""Every relative link in the documents resolves: README.md, CONTRIBUTING.md and doc/*.md.

A link names a file or folder of the source tree, and an anchor after # names a heading of the
Markdown page it points to, as GitHub forms anchors from headings. Links with a scheme (https:,
mailto:) are not followed, nor is text in code. Every page in doc/ is also linked from the
contributors' index, doc/README.md.

Usage: python3 doc_links.py SOURCE_DIR
"""

import os
import re
import sys

INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
CODE_SPAN = re.compile(r"(`+).*?\1")
HEADING = re.compile(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(path):
    """The lines of a Markdown file that are not code, with their numbers; code spans blanked."""
    fence = None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            stripped = line.lstrip()
            marker = re.match(r"(`{3,}|~{3,})", stripped)
            if fence:
                if marker and marker.group(1)[0] == fence[0] and len(marker.group(1)) >= len(fence):
                    fence = None
                continue
            if marker:
                fence = marker.group(1)
                continue
            if line.startswith("    ") or line.startswith("\t"):
                continue  # an indented code block
            yield number, CODE_SPAN.sub("", line.rstrip("\n"))


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"`([^`]*)`", r"\1", heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[*_]{1,3}([^*_]+)[*_]{1,3}", r"\1", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        heading = HEADING.match(line)
        if not heading:
            continue
        base = slug(heading.group(1))
        name, repeat = base, 0
        while name in found:
            repeat += 1
            name = "%s-%d" % (base, repeat)
        found.add(name)
    return found


def links(path):
    for number, line in prose_lines(path):
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        definition = REFERENCE_DEFINITION.match(line)
        if definition:
            yield number, definition.group(1)


def broken_links(source, document):
    """Messages for each link of `document` that does not resolve."""
    problems = []
    folder = os.path.dirname(document)
    for number, target in links(document):
        if not target or SCHEME.match(target):
            continue
        where = "%s:%d: %s" % (os.path.relpath(document, source), number, target)
        path, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(folder, path)) if path else document
        if os.path.commonpath([source, resolved]) != source:
            problems.append(where + ": outside the source tree")
        elif not os.path.exists(resolved):
            problems.append(where + ": no such file")
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            problems.append(where + ": no such heading")
    return problems


def main():
    source = os.path.realpath(sys.argv[1])
    doc = os.path.join(source, "doc")
    pages = sorted(os.path.join(doc, name) for name in os.listdir(doc) if name.endswith(".md"))
    documents = [os.path.join(source, "README.md"), os.path.join(source, "CONTRIBUTING.md")]
    problems = []
    for document in documents + pages:
        problems += broken_links(source, document)
    index = os.path.join(doc, "README.md")
    linked = {os.path.normpath(os.path.join(doc, target.partition("#")[0]))
              for _, target in links(index)}
    for page in pages:
        if page != index and page not in linked:
            problems.append("doc/README.md: no link to doc/" + os.path.basename(page))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("%d documents, every relative link resolves" % len(documents + pages))
    return 0


if __name__ == "__main__":
    sys.exit(main())
