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
    """{section: {action: [requests]}} for the action sections."""
    sections = {}
    section = action = None
    lines = reference.read_text().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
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
        elif line.strip() == "```json request" and action is not None:
            j = i + 1
            body = []
            while lines[j].strip() != "```":
                body.append(lines[j].strip())
                j += 1
            # The reply block follows, after blank lines only.
            k = j + 1
            while k < len(lines) and not lines[k].strip():
                k += 1
            has_reply = k < len(lines) and lines[k].strip() == "```json reply"
            sections[section][action].append((json.loads("".join(body)), has_reply))
            i = j
        i += 1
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
