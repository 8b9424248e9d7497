#!/usr/bin/env python3
"""Runs the examples of the documentation through the built library.

  run_examples.py [--check] TOLVARIS_RUN [PAGE.md ...]

An example is a fenced block whose info string is "json request", holding
one request (on one line or several: the lines are joined with their
leading and trailing blanks removed, which keeps the JSON text as it is,
since no JSON string holds a line break), followed by a fenced block
"json reply" holding the envelope that tolvaris-run printed for it.

Every request of a page is sent in page order to one tolvaris-run process,
so an add-on loaded by an "AddModule" example serves the examples after it.
The process runs in a scratch folder in which build/out points at the
folder of TOLVARIS_RUN: a page writes "libpath":"build/out" as a user in
the repository's top folder would, and the replies ("libfullpath") read the
same for every build folder.

Without --check the reply blocks are written (or added after a request that
has none). With --check nothing is written: every difference between a
documented reply and the real one is reported, and the exit status is 1.
The pages default to every .md file beside this script and the README of
the folder above it.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

REQUEST = "json request"
REPLY = "json reply"
FENCE = "```"


class Example:
    def __init__(self, page, line, request_end, request, reply_span):
        self.page = page
        self.line = line  # 1-based line of the request block's fence
        self.request_end = request_end  # line index of its closing fence
        self.request = request
        # (first, last) line indexes of the reply block, fences included,
        # or None when the request has no reply block yet.
        self.reply_span = reply_span
        self.reply = None


def blocks(lines):
    """(info, first, last) of every fenced block; indexes of the fence lines."""
    out = []
    i = 0
    while i < len(lines):
        if lines[i].startswith(FENCE):
            info = lines[i][len(FENCE):].strip()
            j = i + 1
            while j < len(lines) and lines[j].rstrip("\n") != FENCE:
                j += 1
            if j == len(lines):
                raise SystemExit(f"unclosed block at line {i + 1}")
            out.append((info, i, j))
            i = j + 1
        else:
            i += 1
    return out


def find_examples(page, lines):
    found = blocks(lines)
    examples = []
    for k, (info, first, last) in enumerate(found):
        if info != REQUEST:
            continue
        request = "".join(line.strip() for line in lines[first + 1:last])
        if not request:
            raise SystemExit(f"{page}:{first + 1}: empty request")
        span = None
        if k + 1 < len(found) and found[k + 1][0] == REPLY:
            nfirst, nlast = found[k + 1][1], found[k + 1][2]
            # Only blank lines may stand between a request and its reply.
            if all(not line.strip() for line in lines[last + 1:nfirst]):
                span = (nfirst, nlast)
        examples.append(Example(page, first + 1, last, request, span))
    for k, (info, first, _) in enumerate(found):
        if info == REPLY and not any(e.reply_span and e.reply_span[0] == first for e in examples):
            raise SystemExit(f"{page}:{first + 1}: a reply block without its request")
    return examples


def run(tool, examples):
    """Sends the requests to one tolvaris-run process; sets each reply."""
    tool = pathlib.Path(tool).resolve()
    with tempfile.TemporaryDirectory() as scratch:
        (pathlib.Path(scratch) / "build").mkdir()
        os.symlink(tool.parent, pathlib.Path(scratch) / "build" / "out")
        text = "".join(e.request + "\n" for e in examples)
        proc = subprocess.run([str(tool)], input=text.encode(), cwd=scratch, capture_output=True)
    if proc.returncode not in (0, 1):
        sys.stderr.write(proc.stderr.decode(errors="replace"))
        raise SystemExit(f"tolvaris-run ended with status {proc.returncode}")
    replies = proc.stdout.decode().split("\n")
    if replies and replies[-1] == "":
        replies.pop()
    if len(replies) != len(examples):
        raise SystemExit(f"{len(examples)} requests but {len(replies)} replies")
    for e, reply in zip(examples, replies):
        e.reply = reply


def write(page, lines, examples):
    # From the end, so earlier line indexes stay valid.
    for e in reversed(examples):
        block = [FENCE + REPLY + "\n", e.reply + "\n", FENCE + "\n"]
        if e.reply_span:
            first, last = e.reply_span
            lines[first:last + 1] = block
        else:
            at = e.request_end + 1
            lines[at:at] = ["\n"] + block
    page.write_text("".join(lines))


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if not args:
        raise SystemExit(__doc__)
    tool, pages = args[0], [pathlib.Path(p) for p in args[1:]]
    if not pages:
        here = pathlib.Path(__file__).resolve().parent
        pages = sorted(here.glob("*.md")) + [here.parent / "README.md"]
    failures = 0
    total = 0
    for page in pages:
        lines = page.read_text().splitlines(keepends=True)
        examples = find_examples(page, lines)
        if not examples:
            continue
        run(tool, examples)
        total += len(examples)
        if not check:
            write(page, lines, examples)
            continue
        for e in examples:
            documented = None
            if e.reply_span:
                documented = "".join(lines[e.reply_span[0] + 1:e.reply_span[1]]).rstrip("\n")
            if documented != e.reply:
                failures += 1
                print(f"{page}:{e.line}: the reply differs")
                print(f"  request:    {e.request}")
                print(f"  documented: {documented}")
                print(f"  real:       {e.reply}")
    if check:
        print(f"{total} examples, {failures} with another reply")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
