#!/usr/bin/env python3
"""The map's check fails where it should: each case copies the tree (build
folders, git's folder and node_modules left out), plants a fault in the
copy (a stale path in the map or in CONTRIBUTING.md, a folder the map does
not name, a floor that disagrees with include_rules.txt), runs
check_docs_map.py on it and expects its verdict and the line it prints.

  check_docs_map_planted.py SOURCE_DIR
"""
import pathlib
import shutil
import subprocess
import sys

import planted

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_docs_map.py"
MAP = "docs/architecture.md"
RULES = "tests/scripts/include_rules.txt"

# (what, {file: text} to write, [(file, old, new)] to change, the text
# expected in a line of the failures, or None when the copy must pass)
CASES = [
    ("the tree as it is", {}, [], None),
    (
        "a file the map names is gone",
        {},
        [(MAP, "`src/command/json_tree.cpp`", "`src/command/json_tree_old.cpp`")],
        "`src/command/json_tree_old.cpp` names nothing in the tree",
    ),
    (
        "a file the rules for new code name is gone",
        {},
        [("CONTRIBUTING.md", "`tests/ct/secret_output.h`", "`tests/ct/secret_outputs.h`")],
        "`tests/ct/secret_outputs.h` names nothing in the tree",
    ),
    (
        "a bare file name that names nothing",
        {},
        [(MAP, "`secure_text.h`", "`wiping_text.h`")],
        "`wiping_text.h` names nothing in the tree",
    ),
    (
        "a pattern that matches nothing",
        {},
        [(MAP, "`tests/alloc/roads/<tag>.jsonl`", "`tests/alloc/paths/<tag>.jsonl`")],
        "`tests/alloc/paths/<tag>.jsonl` names nothing in the tree",
    ),
    (
        "a file named as a folder",
        {},
        [(MAP, "`tools/demo-requests.jsonl`", "`tools/demo-requests.jsonl/`")],
        "`tools/demo-requests.jsonl/` names nothing in the tree",
    ),
    (
        "a new folder of src/ that the map does not name",
        {"src/crypto/poly1305/poly1305.cpp": "int x;\n"},
        [],
        "src/crypto/poly1305/: a folder the map does not name",
    ),
    (
        "a new add-on that the map does not name",
        {"addons/nyx/entry.cpp": "int x;\n"},
        [],
        "addons/nyx/: a folder the map does not name",
    ),
    (
        "a new kind of test that the map does not name",
        {"tests/soak/soak_test.cpp": "int x;\n"},
        [],
        "tests/soak/: a folder the map does not name",
    ),
    (
        "a new Java package that the map does not name",
        {"java/com/morvane/keystrand/util/Hex.java": "package com.morvane.keystrand.util;\n"},
        [],
        "java/com/morvane/keystrand/util/: a folder the map does not name",
    ),
    (
        "a folder with nothing in it, which git does not keep",
        {"src/crypto/empty/.keep/": None},
        [],
        None,
    ),
    (
        "a floor allowed more in include_rules.txt than in the map",
        {},
        [(RULES, "floor src/trail/      : src/platform/", "floor src/trail/      : src/platform/ src/text/")],
        "src/trail/ may include src/text/ in tests/scripts/include_rules.txt, not here",
    ),
    (
        "a floor allowed more in the map than in include_rules.txt",
        {},
        [(MAP, "| `src/keys/` | BIP39, Shamir shares, HD keys, signing front ends, ECIES | `src/crypto/`,",
          "| `src/keys/` | BIP39, Shamir shares, HD keys, signing front ends, ECIES | `src/text/`, `src/crypto/`,")],
        "src/keys/ may include src/text/ here, not in tests/scripts/include_rules.txt",
    ),
    (
        "an exception of include_rules.txt without its row in the map",
        {},
        [(MAP, "| `src/jni/jni_mnemonic.cpp` |", "| `src/jni/jni_text.cpp` |")],
        "the exception of src/jni/jni_mnemonic.cpp has no row",
    ),
]


def copy_tree(src, dest):
    def ignore(folder, names):
        top = pathlib.Path(folder).resolve() == src
        return [n for n in names if n in (".git", "node_modules", "__pycache__") or (top and n.startswith("build"))]

    shutil.copytree(src, dest, ignore=ignore, symlinks=True)


def run_case(src, top, files, changes):
    tree = top / "tree"
    shutil.rmtree(tree, ignore_errors=True)
    copy_tree(src, tree)
    for path, text in files.items():
        if text is None:
            (tree / path).mkdir(parents=True, exist_ok=True)
            continue
        (tree / path).parent.mkdir(parents=True, exist_ok=True)
        (tree / path).write_text(text)
    for path, old, new in changes:
        text = (tree / path).read_text()
        if old not in text:
            raise SystemExit(f"{path} no longer holds {old!r}: this case needs another change")
        (tree / path).write_text(text.replace(old, new, 1))
    done = subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


if __name__ == "__main__":
    sys.exit(planted.main(sys.argv, __doc__, CASES, run_case))
