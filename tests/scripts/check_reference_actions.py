#!/usr/bin/env python3
"""The reference (docs/reference.md) documents exactly the actions that the
library answers: the core's action table and every add-on's table.

  check_reference_actions.py SOURCE_DIR

Under "## Built-in actions" the "###" headings must be the names of the
core's table (src/command/action_table.cpp); under "## Add-on <tag>" those
of addons/<tag>/entry.cpp (its ActionRow table, or the action names its
entry compares with). Every add-on folder with an entry has its section, and
every documented action shows at least one example request of that action
(with "addon" <tag> for an add-on) followed by its reply.

Readers find the actions through links: the reference's "## Contents" links
every action, docs/doors.md names every built-in action, and every link
between the pages of docs/ (and from the README and CONTRIBUTING.md) lands
on a heading or an anchor that exists.
"""
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "docs"))
from run_examples import find_examples  # noqa: E402

ROW = re.compile(r'\{\s*"([^"]+)"\s*,')


def core_actions(src):
    text = (src / "src/command/action_table.cpp").read_text()
    table = re.search(r"kActions\[\]\s*=\s*\{(.*?)\n\s*\};", text, re.S)
    if not table:
        raise SystemExit("no action table in src/command/action_table.cpp")
    return ROW.findall(table.group(1))


def addon_actions(entry):
    text = entry.read_text()
    tables = re.findall(r"ActionRow\s+\w+\[\]\s*=\s*\{(.*?)\n\s*\};", text, re.S)
    if tables:
        return [name for table in tables for name in ROW.findall(table)]
    # An entry without a row table dispatches by comparing the action.
    return re.findall(r'action\s*==\s*"([^"]+)"', text)


def documented(reference):
    """{section: {action: [(request, has_reply)]}} for the action sections."""
    sections = {}
    section = action = None
    lines = reference.read_text().splitlines(keepends=True)
    under = []  # the (section, action) of each line
    for i, line in enumerate(lines):
        if line.startswith("## "):
            title = line[3:].strip()
            section = None
            if title == "Built-in actions":
                section = ""
            elif title.startswith("Add-on "):
                section = title[len("Add-on "):].strip()
            if section is not None:
                sections.setdefault(section, {})
            action = None
        elif line.startswith("### ") and section is not None:
            action = line[4:].strip()
            if action in sections[section]:
                raise SystemExit(f"{reference}:{i + 1}: {action} documented twice")
            sections[section][action] = []
        under.append((section, action))
    for e in find_examples(reference, lines):
        section, action = under[e.line - 1]
        if action is not None:
            sections[section][action].append((json.loads(e.request), e.reply_span is not None))
    return sections


LINK = re.compile(r"\]\(([^)\s]*)\)")
ANCHOR = re.compile(r'<a id="([^"]+)"></a>')


def slug(title):
    """The anchor a Markdown renderer gives a heading (GitHub's rule)."""
    title = re.sub(r"[^\w\- ]", "", title.strip().lower())
    return title.replace(" ", "-")


def anchors(page):
    """Every anchor of a page: its headings' and its explicit ones."""
    found = set()
    in_fence = False
    for line in page.read_text().splitlines():
        if line.startswith("```"):
            in_fence = not in_fence
        if in_fence:
            continue
        if line.startswith("#"):
            found.add(slug(line.lstrip("#")))
        found.update(ANCHOR.findall(line))
    return found


def check_links(src, failures):
    """Links between the documents land on a page and an anchor that exist."""
    pages = sorted((src / "docs").glob("*.md")) + [src / "README.md", src / "CONTRIBUTING.md"]
    known = {p.resolve(): anchors(p) for p in pages}
    for page in pages:
        in_fence = False
        for number, line in enumerate(page.read_text().splitlines(), 1):
            if line.startswith("```"):
                in_fence = not in_fence
            if in_fence:
                continue
            for target in LINK.findall(line):
                if "://" in target:
                    continue
                path, _, anchor = target.partition("#")
                dest = (page.parent / path).resolve() if path else page.resolve()
                where = f"{page.relative_to(src)}:{number}: {target}"
                if not dest.exists():
                    failures.append(f"{where}: no such file")
                elif anchor and dest in known and anchor not in known[dest]:
                    failures.append(f"{where}: no such heading or anchor")


def contents_links(reference):
    """The anchors that the reference's "## Contents" list links to."""
    text = reference.read_text()
    block = re.search(r"^## Contents\n(.*?)^## ", text, re.S | re.M)
    if not block:
        return None
    return {target.lstrip("#") for target in LINK.findall(block.group(1))}


def main(src):
    src = pathlib.Path(src)
    tables = {"": core_actions(src)}
    for entry in sorted(src.glob("addons/*/entry.cpp")):
        tag = entry.parent.name
        if tag == "common":
            continue
        tables[tag] = addon_actions(entry)
        if not tables[tag]:
            raise SystemExit(f"no actions found in {entry}")
    docs = documented(src / "docs/reference.md")

    failures = []
    for tag in sorted(set(tables) | set(docs)):
        where = "built-in actions" if tag == "" else f"add-on {tag}"
        if tag not in docs:
            failures.append(f"{where}: no section in the reference")
            continue
        if tag not in tables:
            failures.append(f"{where}: documented, but no such add-on")
            continue
        table, doc = tables[tag], docs[tag]
        for name in table:
            if name not in doc:
                failures.append(f"{where}: {name} is not documented")
        for name, examples in doc.items():
            if name not in table:
                failures.append(f"{where}: {name} is documented but not in the table")
                continue
            shown = [has_reply for request, has_reply in examples
                     if request.get("action") == name and request.get("addon", "") == tag]
            if not any(shown):
                failures.append(f"{where}: {name} has no example request with its reply")
    # The contents list links every action, under its own anchor: a
    # heading's for a built-in action, "<tag>-<action>" for an add-on's.
    listed = contents_links(src / "docs/reference.md")
    if listed is None:
        failures.append("docs/reference.md: no \"## Contents\" list")
    else:
        for tag, names in docs.items():
            for name in names:
                anchor = slug(name) if tag == "" else f"{tag}-{name.lower()}"
                if anchor not in listed:
                    failures.append(f"docs/reference.md contents: no link to {name} (#{anchor})")
    doors = (src / "docs/doors.md").read_text()
    for name in tables[""]:
        if f"[{name}](reference.md#{slug(name)})" not in doors:
            failures.append(f"docs/doors.md: the built-in action {name} has no row")
    check_links(src, failures)
    for failure in failures:
        print(failure)
    counted = ", ".join(f"{tag or 'core'} {len(names)}" for tag, names in tables.items())
    print(f"actions: {counted}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
