"""Every relative link in the manual's pages names a file that is there, and every #anchor
a heading of the page it points into (as headings are made anchors: lower case, spaces to
hyphens, other punctuation dropped). Code, inline or fenced, is not read for links.

    python3 doc_links_test.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path

PAGES = ["README.md", "docs/*.md", "python/README.md", "web/README.md"]


def prose(path):
    """The page's lines outside fenced blocks, inline code taken out."""
    lines, fenced = [], False
    for line in path.read_text(encoding="utf-8").split("\n"):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            lines.append(re.sub(r"`[^`]*`", "", line))
    return lines


def anchors(path):
    found, seen = set(), {}
    for line in prose(path):
        heading = re.match(r"^#+ (.*)", line)
        if heading:
            anchor = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            found.add(anchor if count == 0 else f"{anchor}-{count}")
    return found


def broken_links(root):
    for pattern in PAGES:
        for page in sorted(root.glob(pattern)):
            for target in re.findall(r"\]\(([^)\s]+)\)", "\n".join(prose(page))):
                if re.match(r"^[a-z]+:", target):
                    continue
                file, _, anchor = target.partition("#")
                destination = (page.parent / file).resolve() if file else page
                if not destination.is_file():
                    yield f"{page.relative_to(root)}: {target}: no such file"
                elif anchor and destination.suffix == ".md" and anchor not in anchors(destination):
                    yield f"{page.relative_to(root)}: {target}: no such heading"


if __name__ == "__main__":
    broken = list(broken_links(Path(sys.argv[1]).resolve()))
    print("\n".join(broken))
    sys.exit(1 if broken else 0)
