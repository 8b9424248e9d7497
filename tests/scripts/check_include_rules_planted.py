#!/usr/bin/env python3
"""The include check fails where it should: each case plants a source (or
changes one) in a copy of src/, addons/ and include/, runs
check_include_rules.py on the copy with the tree's rules, and expects its
verdict and the "file:line" it names.

  check_include_rules_planted.py SOURCE_DIR
"""
import pathlib
import shutil
import subprocess
import sys

import planted

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_include_rules.py"
RULES = HERE / "include_rules.txt"

# (what, {file: text} to write, (file, old, new) to change or None, the line
# expected among the failures or None when the copy must pass)
CASES = [
    ("the tree as it is", {}, None, None),
    (
        "an add-on including the command layer, in a second include block",
        {
            "addons/btc/planted.cpp": '#include "btc/params.h"\n'
            "\n"
            "// The JSON layer's tables, for a shortcut.\n"
            '#include "command/action_table.h"\n'
        },
        None,
        'addons/btc/planted.cpp:4: #include "command/action_table.h" (src/command/action_table.h)',
    ),
    (
        "a coin including another coin's folder",
        {"addons/eth/planted.cpp": '#include "btc/params.h"\n'},
        None,
        'addons/eth/planted.cpp:1: #include "btc/params.h"',
    ),
    (
        "a floor of the core including one above it, spaced and under #if after code",
        {"src/crypto/planted.cpp": "int x = 1;\n#if 1\n#  include \"keys/hd.h\"\n#endif\n"},
        None,
        'src/crypto/planted.cpp:3: #include "keys/hd.h" (src/keys/hd.h)',
    ),
    (
        "an add-on reaching the core by a relative path",
        {"addons/common/planted.cpp": '#include "../../src/keys/hd.h"\n'},
        None,
        'addons/common/planted.cpp:1: #include "../../src/keys/hd.h" (src/keys/hd.h)',
    ),
    (
        "the text floor including the crypto floor beyond its one header",
        {"src/text/planted.h": '#include "crypto/ct_check.h"\n#include "crypto/random.h"\n'},
        None,
        'src/text/planted.h:2: #include "crypto/random.h"',
    ),
    (
        "includes inside comments, after a string that holds /*",
        {
            "src/trail/planted.cpp": 'const char* glob = "addons/*/entry.cpp";\n'
            '// #include "keys/hd.h"\n'
            '/*\n#include "command/actions.h"\n*/\n'
            '#include "platform/memory.h"\n'
        },
        None,
        None,
    ),
    (
        "a source under no floor",
        {"src/newfloor/x.cpp": '#include "platform/memory.h"\n'},
        None,
        "src/newfloor/x.cpp:1: no floor",
    ),
    (
        "an include that names no file",
        {"src/keys/planted.cpp": '#include "keys/no_such_header.h"\n'},
        None,
        'src/keys/planted.cpp:1: #include "keys/no_such_header.h" names no file',
    ),
    (
        "an exception whose include is gone",
        {},
        ("src/jni/jni_drivers.cpp", '#include "api/btc_drivers.h"\n', ""),
        "the exception of src/jni/jni_drivers.cpp for src/api/btc_drivers.h is used by no include",
    ),
]


def run_case(src, top, files, change):
    tree = top / "tree"
    shutil.rmtree(tree, ignore_errors=True)
    for folder in ("src", "addons", "include"):
        shutil.copytree(src / folder, tree / folder)
    for path, text in files.items():
        (tree / path).parent.mkdir(parents=True, exist_ok=True)
        (tree / path).write_text(text)
    if change is not None:
        path, old, new = change
        text = (tree / path).read_text()
        if old not in text:
            raise SystemExit(f"{path} no longer holds {old!r}: this case needs another change")
        (tree / path).write_text(text.replace(old, new))
    done = subprocess.run([sys.executable, str(CHECK), str(tree), str(RULES)], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


if __name__ == "__main__":
    sys.exit(planted.main(sys.argv, __doc__, CASES, run_case))
