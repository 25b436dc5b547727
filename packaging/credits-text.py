#!/usr/bin/env python3
"""Writes the credits as a plain text for the packages, from resources/CREDITS.md.

    credits-text.py <CREDITS.md> <CREDITS.txt>

The text is what a person reads in Notepad: lines of at most 78 characters with Windows line
ends, headings underlined, every table row a block of "Column: value" lines, no Markdown
marks. The Markdown file is the one source, so the two cannot disagree. What concerns only
the source tree (how to remake a file) is marked in it with a line

    <!-- not in CREDITS.txt -->

before the paragraph it leaves out, or before a heading whose whole section it leaves out.
"""

import re
import sys
import textwrap

WIDTH = 78
SKIP_MARK = "<!-- not in CREDITS.txt -->"


def inline(text):
    """The text of a Markdown span: links as "text (address)", no code or emphasis marks."""
    text = re.sub(r"\[([^\]]*)\]\(([^)]*)\)", r"\1 (\2)", text)
    text = text.replace("`", "")
    text = re.sub(r"\*\*(.+?)\*\*", r"\1", text)
    return text.strip()


class Wrapper(textwrap.TextWrapper):
    """Wraps at spaces only, never at a word's hyphens; a word longer than a line (a long web
    address) may also break after one of its slashes, and is cut at the line's end only where
    that is not enough: no line is ever longer than WIDTH."""

    def _split(self, text):
        limit = self.width - len(self.subsequent_indent)
        chunks = []
        for chunk in super()._split(text):
            if len(chunk) > limit:
                chunks.extend(part for part in re.split(r"(?<=/)", chunk) if part)
            else:
                chunks.append(chunk)
        return chunks


def wrap(text, first="", rest=""):
    wrapper = Wrapper(WIDTH, initial_indent=first, subsequent_indent=rest, break_on_hyphens=False)
    return wrapper.wrap(text) or [first.rstrip()]


def cells(line):
    return [inline(c) for c in line.strip().strip("|").split("|")]


def blocks(lines):
    """The file's blocks: runs of lines between blank lines, a heading always a block of its own."""
    block = []
    for line in lines:
        if not line.strip():
            if block:
                yield block
            block = []
        elif line.startswith("#"):
            if block:
                yield block
            yield [line]
            block = []
        else:
            block.append(line)
    if block:
        yield block


def heading_level(block):
    match = re.match(r"(#+) ", block[0])
    return len(match.group(1)) if match and len(block) == 1 else 0


def render(markdown):
    out = []
    skip_next = False
    skipping_below = 0  # while a section is left out: its heading's level
    for block in blocks(markdown.splitlines()):
        level = heading_level(block)
        if skipping_below:
            if not level or level > skipping_below:
                continue
            skipping_below = 0
        if block == [SKIP_MARK]:
            skip_next = True
            continue
        if block[0] == SKIP_MARK:
            skip_next, block = True, block[1:]
        if skip_next:
            skip_next = False
            if level:
                skipping_below = level
            continue

        if out:
            out.append("")
        if level:
            title = inline(block[0][level:])
            # A heading too long for a line wraps; the underline runs under its last line.
            lines = wrap(title)
            out.extend(lines)
            out.append(("=" if level == 1 else "-") * len(lines[-1]))
        elif block[0].startswith("|"):
            header = cells(block[0])
            rows = [cells(line) for line in block[2:]]
            for n, row in enumerate(rows):
                if n:
                    out.append("")
                for i, (name, value) in enumerate(zip(header, row)):
                    indent = "" if i == 0 else "  "
                    out.extend(wrap(f"{name}: {value}", indent, indent + "  "))
        elif block[0].startswith("- "):
            items = []
            for line in block:
                if line.startswith("- "):
                    items.append(line[2:])
                else:
                    items[-1] += " " + line.strip()
            for item in items:
                out.extend(wrap(inline(item), "- ", "  "))
        else:
            out.extend(wrap(inline(" ".join(line.strip() for line in block))))
    return "".join(line + "\r\n" for line in out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: credits-text.py <CREDITS.md> <CREDITS.txt>")
    with open(sys.argv[1], encoding="utf-8") as f:
        text = render(f.read())
    with open(sys.argv[2], "w", encoding="utf-8-sig", newline="") as f:
        f.write(text)


if __name__ == "__main__":
    main()
