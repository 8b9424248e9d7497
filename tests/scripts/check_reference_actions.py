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
    for failure in failures:
        print(failure)
    counted = ", ".join(f"{tag or 'core'} {len(names)}" for tag, names in tables.items())
    print(f"actions: {counted}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1]))
