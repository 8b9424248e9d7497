#!/usr/bin/env python3
"""The map for maintainers (docs/architecture.md) says what the tree holds,
and the rules for new code (CONTRIBUTING.md) name what is there.

  check_docs_map.py SOURCE_DIR [RULES]

- Every path the map or CONTRIBUTING.md names in backticks exists. A span is taken for a path
  when it has no blank, quote or bracket and either holds a "/" or ends in
  an extension of the tree's files (".cpp", ".py", ".jsonl", ...), or is a
  name such as ".clang-format". A path with a "/" is read from the top of
  the tree, or from src/, addons/ or include/ as the compiler reads an
  include; a bare name is any file or folder of that name anywhere in the
  tree. "<word>" stands for any one name and "*" for any run of characters
  within a name; a trailing "/" wants a folder. Build folders (build...),
  npm's node_modules and "<prefix>" paths are not in the tree and are not
  looked for.
- Every folder of src/, each folder of addons/, each folder of tests/ (and
  tests/alloc/roads/), tools/ and every Java package of java/ is named in
  the map: its path in backticks (the trailing "/" optional), or for a
  package its dotted name.
- The floors tables of "## The floors" (a "Folder" column and a "May
  include" column) name the floors of include_rules.txt and, for each, the
  same folders and headers it may include; the table with the columns
  "File" and "May include as well" names the same excepted includes.

Each failure is printed as "<page>:line: ..." (or the folder or rule it
concerns) and the exit status is 1.
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_include_rules import load_rules, report  # noqa: E402

MAP = "docs/architecture.md"
# The pages whose paths are checked.
PAGES = (MAP, "CONTRIBUTING.md")
EXTENSIONS = {
    ".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc", ".py", ".sh", ".txt", ".md", ".json",
    ".jsonl", ".java", ".cmake", ".in", ".dict", ".supp", ".js", ".out",
}
INCLUDE_PATH = ("src", "addons", "include")
SKIPPED_DIRS = {".git", "node_modules", "__pycache__", "CMakeFiles"}
SPAN = re.compile(r"`([^`]+)`")
PATHLIKE = re.compile(r"^[A-Za-z0-9_.<>*+-][A-Za-z0-9_./<>*+-]*$")


def tree_entries(src):
    """(files, folders) of the tree, as paths from the top; what is not
    of the tree (build folders, git's, npm's, caches) left out."""
    files, folders = set(), set()
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        names = rel.as_posix().split("/")
        if names[0].startswith("build") or any(n in SKIPPED_DIRS for n in names):
            continue
        if path.is_symlink():
            continue
        if path.is_dir():
            folders.add(rel.as_posix())
        elif path.is_file():
            files.add(rel.as_posix())
    # A folder that holds no file (git keeps none) is not of the tree.
    holding = set()
    for f in files:
        parent = pathlib.PurePosixPath(f).parent
        while str(parent) != ".":
            holding.add(str(parent))
            parent = parent.parent
    return files, folders & holding


def spans(text):
    """(line, text) of every backticked span outside fenced blocks; a span
    may run over a line break, which reads as a blank."""
    kept = []
    in_fence = False
    for line in text.splitlines():
        fence = line.startswith("```")
        kept.append("" if fence or in_fence else line)
        if fence:
            in_fence = not in_fence
    prose = "\n".join(kept)
    return [(prose.count("\n", 0, m.start()) + 1, " ".join(m.group(1).split())) for m in SPAN.finditer(prose)]


def is_path(span):
    if not PATHLIKE.match(span):
        return False
    steps = span.split("/")
    if steps[0].startswith("build") or steps[0] == "<prefix>" or "node_modules" in steps:
        return False
    if "/" in span:
        return True
    if span.startswith("."):
        # A name such as .clang-format, not an extension alone (".cpp").
        return not re.fullmatch(r"\.[a-z0-9]{1,5}", span)
    return pathlib.PurePosixPath(span).suffix in EXTENSIONS or span.endswith(".*")


def pattern(path):
    """A regular expression for a path with "<word>" and "*" in it."""
    out = []
    for bit in re.split(r"(<[^>/]+>|\*)", path):
        if bit == "*":
            out.append(r"[^/]*")
        elif bit.startswith("<") and bit.endswith(">"):
            out.append(r"[^/]+")
        else:
            out.append(re.escape(bit))
    return re.compile("".join(out) + r"\Z")


def exists(span, files, folders):
    want_folder = span.endswith("/")
    path = span.rstrip("/")
    names = folders if want_folder else files | folders
    if "/" in path:
        regexes = [pattern(path)] + [pattern(f"{base}/{path}") for base in INCLUDE_PATH]
        return any(regex.match(name) for regex in regexes for name in names)
    regex = pattern(path)
    return any(regex.match(name.rsplit("/", 1)[-1]) for name in names)


def required_folders(src, files, folders):
    """The folders the map must name, each with the names it may go by."""
    wanted = []
    for folder in sorted(folders):
        steps = folder.split("/")
        if steps[0] == "src" and len(steps) > 1:
            wanted.append((folder, {folder}))
        elif steps[0] in ("addons", "tests") and len(steps) == 2:
            wanted.append((folder, {folder}))
        elif steps[0] == "tools" and len(steps) <= 2:
            wanted.append((folder, {folder}))
        elif steps[0] == "java" and any(
                f.startswith(folder + "/") and "/" not in f[len(folder) + 1:] and f.endswith(".java") for f in files):
            wanted.append((folder, {folder, ".".join(steps[1:])}))
    if "tests/alloc/roads" in folders:
        wanted.append(("tests/alloc/roads", {"tests/alloc/roads"}))
    return wanted


def table_rows(lines, first, last, columns):
    """(line, {column: cell}) of each table between lines first and last
    whose header holds every name of `columns`."""
    rows = []
    header = None
    for number in range(first, last):
        line = lines[number].strip()
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        if header is None:
            header = cells
            continue
        if set(cells) <= {"---", ":---", "---:", ""} or all(set(c) <= set("-:") for c in cells):
            continue
        if all(c in header for c in columns):
            rows.append((number + 1, dict(zip(header, cells))))
    return rows


def ticked(cell):
    return [m.group(1) for m in SPAN.finditer(cell)]


def check_floors(text, rules, failures):
    lines = text.splitlines()
    start = next((i for i, l in enumerate(lines) if l.strip() == "## The floors"), None)
    if start is None:
        failures.append(f'{MAP}: no "## The floors" section')
        return
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))

    floors = {}
    for number, row in table_rows(lines, start, end, ("Folder", "May include")):
        names = ticked(row["Folder"])
        if not names:
            failures.append(f"{MAP}:{number}: a floor row names no folder")
            continue
        floors[names[0]] = (set(ticked(row["May include"])), number)
    for folder, (targets, number) in floors.items():
        if folder not in rules.floors:
            failures.append(f"{MAP}:{number}: the floor {folder} is not in {rules.shown}")
            continue
        said = set(rules.floors[folder][0])
        for extra in sorted(targets - said):
            failures.append(f"{MAP}:{number}: {folder} may include {extra} here, not in {rules.shown}")
        for missing in sorted(said - targets):
            failures.append(f"{MAP}:{number}: {folder} may include {missing} in {rules.shown}, not here")
    for folder, (_, number) in rules.floors.items():
        if folder not in floors:
            failures.append(f"{rules.where(number)}: the floor {folder} has no row in {MAP}")

    excepted = {}
    for number, row in table_rows(lines, start, end, ("File", "May include as well")):
        names = ticked(row["File"])
        if names:
            excepted.setdefault(names[0], (set(), number))[0].update(ticked(row["May include as well"]))
    for path, (headers, number) in excepted.items():
        said = set(rules.exceptions.get(path, {}))
        for extra in sorted(headers - said):
            failures.append(f"{MAP}:{number}: {path} may include {extra} here, not in {rules.shown}")
        for missing in sorted(said - headers):
            failures.append(f"{MAP}:{number}: {path} may include {missing} in {rules.shown}, not here")
    for path, headers in rules.exceptions.items():
        if path not in excepted:
            failures.append(f"{rules.where(min(headers.values()))}: the exception of {path} has no row in {MAP}")


def check(src, rules):
    failures = []
    files, folders = tree_entries(src)
    for page in PAGES:
        for number, span in spans((src / page).read_text()):
            if is_path(span) and not exists(span, files, folders):
                failures.append(f"{page}:{number}: `{span}` names nothing in the tree")
    text = (src / MAP).read_text()
    named = {span.rstrip("/") for _, span in spans(text)}
    for folder, names in required_folders(src, files, folders):
        if not names & named:
            failures.append(f"{folder}/: a folder the map does not name (write `{folder}/` where it belongs)")
    check_floors(text, rules, failures)
    return failures


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    src = pathlib.Path(argv[1]).resolve()
    rules = load_rules(src, pathlib.Path(argv[2]) if len(argv) == 3 else src / "tests/scripts/include_rules.txt")
    failures = check(src, rules)
    return report(failures, f"{', '.join(PAGES)}: {len(failures)} statements that the tree does not bear out")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
