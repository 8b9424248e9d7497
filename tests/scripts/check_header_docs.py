#!/usr/bin/env python3
"""Every export of the public headers has a comment of its own right above
its declaration, and that comment names each of its arguments as an entry
("name:" or "a, b:" at the start of a line of its In, Out or In/Out list)
and, for a function that returns a value, says what it returns
("Returns:"). An entry that names no argument of the export is refused too,
so a renamed argument cannot leave its old entry behind.

  check_header_docs.py INCLUDE_DIR
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "cmake"))
from export_names import DECL, declared_names  # noqa: E402

COMMENT = re.compile(r"/\*.*?\*/", re.S)
API = re.compile(r"\bTOLVARIS_API\b")
SECTION = re.compile(r"^(Returns|Args|In|Out|In/Out):\s*")
ENTRY = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*(?:\s*,\s*[A-Za-z_][A-Za-z0-9_]*)*)\s*:")
NO_NAME = {"void", "...", "TOLVARIS_ANY_ARGS"}


def split_params(text):
    """The parameter texts between the parentheses, split at top-level commas."""
    depth, cur, out = 0, "", []
    for ch in text:
        if ch in "([":
            depth += 1
        elif ch in ")]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    out.append(cur)
    return [p.strip() for p in out if p.strip()]


def param_names(decl):
    m = DECL.search(decl)
    start = decl.index("(", m.end() - 1) + 1
    depth, end = 1, start
    while depth:
        depth += {"(": 1, ")": -1}.get(decl[end], 0)
        end += 1
    names = []
    for p in split_params(decl[start:end - 1]):
        if p in NO_NAME:
            continue
        names.append(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", p)[-1])
    return m.group(1), names, decl[:m.start(1)]


def documented(comment):
    """Names given as entries, and those of lines that open a section."""
    names, opening = set(), set()
    for raw in comment.splitlines():
        line = re.sub(r"^\s*(/\*+|\*+/|\*)?\s?", "", raw).rstrip()
        line = re.sub(r"\*/$", "", line).strip()
        section = SECTION.match(line)
        if section:
            line = line[section.end():]
        entry = ENTRY.match(line)
        if entry:
            found = {n.strip() for n in entry.group(1).split(",")}
            names |= found
            if section:
                opening |= found
    return names, opening


def check_header(path):
    text = path.read_text()
    comments = [(m.start(), m.end()) for m in COMMENT.finditer(text)]
    problems, seen = [], []
    for m in API.finditer(text):
        pos = m.start()
        line_start = text.rfind("\n", 0, pos) + 1
        if any(a <= pos < b for a, b in comments) or text[line_start:pos].lstrip().startswith("#"):
            continue
        decl = text[pos:text.index(";", pos) + 1]
        name, params, prefix = param_names(decl)
        seen.append(name)
        before = text[:pos].rstrip()
        comment = next((text[a:b] for a, b in comments if b == len(before)), None)
        where = f"{path.name}: {name}"
        if comment is None:
            problems.append(f"{where} has no comment right above it")
            continue
        returns_value = not re.search(r"\bvoid\s*$", prefix.replace("TOLVARIS_API", "").strip())
        if returns_value and "Returns:" not in comment:
            problems.append(f"{where}: the comment does not say what it returns (Returns:)")
        names, opening = documented(comment)
        for p in params:
            if p not in names:
                problems.append(f"{where}: the comment has no entry for the argument {p}")
        for extra in sorted(opening - set(params)):
            problems.append(f"{where}: the comment has an entry for {extra}, which is no argument")
    return seen, problems


def main():
    include_dir = pathlib.Path(sys.argv[1])
    seen, problems = [], []
    for h in sorted(include_dir.glob("*.h")):
        s, p = check_header(h)
        seen += s
        problems += p
    # The same declarations as the exports list is made of: none skipped.
    for name in sorted(set(declared_names(include_dir)) - set(seen)):
        problems.append(f"{name}: declared but not found by this check")
    for p in problems:
        print(p)
    print(f"{len(set(seen))} exports, {len(problems)} problems with their comments")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
