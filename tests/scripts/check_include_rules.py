#!/usr/bin/env python3
"""Every #include "..." of src/ and addons/ stays within what its floor may
include (include_rules.txt beside this script, the table of
docs/architecture.md's "## The floors").

  check_include_rules.py SOURCE_DIR [RULES]

An include is read wherever it stands (every block, under #if, after code),
not inside a comment, and is resolved as the compiler does: beside the
including file first, then under src/, addons/ and include/. Each one that
breaks a rule is printed as "file:line: ..." with the rule it breaks; so is
a source under no floor of the table, an include that names no file of the
tree, a rule that names nothing, and an exception that no include uses.
"""
import pathlib
import re
import sys

SOURCES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc"}
SEARCHED = ("src", "addons")
INCLUDE_PATH = ("src", "addons", "include")
COIN = "addons/<coin>/"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"\n]*)"', re.M)


class Rules:
    def __init__(self, path):
        self.path = path
        self.shown = path.name
        self.floors = {}  # folder -> (targets, line)
        self.exceptions = {}  # file -> {header: line}
        self.reasons = {}  # (file, header) -> reason
        for number, raw in enumerate(path.read_text().splitlines(), 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            kind, _, rest = line.partition(" ")
            name, colon, targets = rest.partition(":")
            name = name.strip()
            if kind == "floor" and colon and name.endswith("/"):
                self.floors[name] = (targets.split(), number)
            elif kind == "except" and colon and " -- " in targets:
                headers, _, reason = targets.partition(" -- ")
                for header in headers.split():
                    self.exceptions.setdefault(name, {})[header] = number
                    self.reasons[(name, header)] = reason.strip()
            else:
                raise SystemExit(f"{path}:{number}: not a rule: {raw}")

    def where(self, number):
        return f"{self.shown}:{number}"


def load_rules(src, path):
    """The rules of `path`, named in messages by their place in the tree
    `src` when they lie in it."""
    rules = Rules(path)
    if rules.path.resolve().is_relative_to(src):
        rules.shown = rules.path.resolve().relative_to(src).as_posix()
    return rules


def floor_of(rules, path):
    """(the rule's name, the folder it stands for) of the floor holding
    `path`: the longest folder that holds it."""
    best = None
    for folder in rules.floors:
        if folder == COIN:
            parts = path.split("/")
            if len(parts) > 2 and parts[0] == "addons" and parts[1] != "common":
                here = f"addons/{parts[1]}/"
            else:
                continue
        elif path.startswith(folder):
            here = folder
        else:
            continue
        if best is None or len(here) > len(best[1]):
            best = (folder, here)
    return best


def allowed(targets, header):
    return any(header.startswith(t) if t.endswith("/") else header == t for t in targets)


def without_comments(text):
    """The text with its comments blanked, lines and string literals kept:
    an include in a comment is no include, and "/*" in a string opens none."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        two = text[i : i + 2]
        if two == "//":
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif two == "/*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            match = re.match(r'R"([^()\\ \n]{0,16})\(', text[i:])
            if not match:
                out.append(c)
                i += 1
                continue
            close = ")" + match.group(1) + '"'
            end = text.find(close, i + match.end())
            end = n if end < 0 else end + len(close)
            out.append(text[i:end])
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A literal up to its closing quote (a quote after a digit or a
            # letter is a digit separator); a backslash escapes one character.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def resolve(src, path, name):
    """The tree path (from the top) that the include names, or None."""
    for base in [str(pathlib.PurePosixPath(path).parent)] + list(INCLUDE_PATH):
        candidate = (src / base / name).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(src).as_posix()
            except ValueError:
                return None
    return None


def check(src, rules):
    failures = []
    used = set()
    for top in SEARCHED:
        for file in sorted((src / top).rglob("*")):
            if file.suffix not in SOURCES or not file.is_file():
                continue
            path = file.relative_to(src).as_posix()
            floor = floor_of(rules, path)
            if floor is None:
                failures.append(f"{path}:1: no floor of {rules.shown} holds this file")
                continue
            name, own = floor
            targets, number = rules.floors[name]
            excepted = rules.exceptions.get(path, {})
            text = without_comments(file.read_text(errors="replace"))
            for match in INCLUDE.finditer(text):
                line = text.count("\n", 0, match.start()) + 1
                written = match.group(1)
                header = resolve(src, path, written)
                if header is None:
                    failures.append(f'{path}:{line}: #include "{written}" names no file of the tree')
                    continue
                if header.startswith(own) or allowed(targets, header):
                    continue
                if header in excepted:
                    used.add((path, header))
                    continue
                may = ", ".join(["its own headers"] + targets)
                failures.append(
                    f'{path}:{line}: #include "{written}" ({header}) breaks the rule of the floor {name}: '
                    f"it may include {may} ({rules.where(number)})"
                )
    for folder, (targets, number) in rules.floors.items():
        for target in ([] if folder == COIN else [folder]) + targets:
            if not (src / target).exists():
                failures.append(f"{rules.where(number)}: {target} names no file or folder")
    for path, headers in rules.exceptions.items():
        for header, number in headers.items():
            if (path, header) not in used:
                failures.append(
                    f"{rules.where(number)}: the exception of {path} for {header} is used by no include: "
                    "drop it, or the include is allowed without it"
                )
    return failures


def report(failures, tally):
    """Prints each failure and the tally line; the exit status."""
    for failure in failures:
        print(failure)
    print(tally)
    return 1 if failures else 0


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    src = pathlib.Path(argv[1]).resolve()
    rules = load_rules(src, pathlib.Path(argv[2]) if len(argv) == 3 else pathlib.Path(__file__).with_name("include_rules.txt"))
    failures = check(src, rules)
    return report(failures, f"include rules: {len(rules.floors)} floors, {len(rules.reasons)} excepted includes, "
                  f"{len(failures)} broken")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
