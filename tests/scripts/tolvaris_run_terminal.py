#!/usr/bin/env python3
"""tolvaris-run started with no argument on a terminal says on standard
error that it reads one request per line until end of input and points to
--help; the envelopes on standard output and the exit status are those of a
run without a terminal. With a request as its argument it says nothing.

  tolvaris_run_terminal.py TOLVARIS_RUN
"""
import os
import pty
import subprocess
import sys

tool = sys.argv[1]
HINT = ("tolvaris-run: reading one JSON request per line from standard input until\n"
        "end of input (Ctrl-D); tolvaris-run --help for the usage\n")
SHA = '{"action":"GenHashMessage","args":{"hashalgo":"SHA256","data":"abc"}}'
SHA_REPLY = ('{"action":"GenHashMessage","result":"success","return":{"hashalgo":"SHA256","data":"abc",'
             '"md":"0xba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}')
BAD = '{"action":"NoSuchAction"}'
failures = []


def on_terminal(args, lines):
    """Runs the tool with a terminal as standard input, types the lines and
    then end of input (Ctrl-D at the start of a line)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([tool] + args, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(slave)
    for line in lines:
        os.write(master, line.encode() + b"\n")
    os.write(master, b"\x04")
    try:
        out, err = proc.communicate(timeout=60)
    finally:
        os.close(master)
    return proc.returncode, out.decode(), err.decode()


def off_terminal(lines):
    proc = subprocess.run([tool], input="".join(l + "\n" for l in lines).encode(), capture_output=True, timeout=60)
    return proc.returncode, proc.stdout.decode(), proc.stderr.decode()


for lines, status in (([SHA], 0), ([SHA, BAD, SHA], 1), ([], 0)):
    got = on_terminal([], lines)
    ref = off_terminal(lines)
    if got[2] != HINT:
        failures.append(f"{len(lines)} lines: standard error reads {got[2]!r}")
    if got[0] != status or got[0] != ref[0]:
        failures.append(f"{len(lines)} lines: exit {got[0]}, without a terminal {ref[0]}, want {status}")
    if got[1] != ref[1] or (lines and got[1].splitlines()[0] != SHA_REPLY):
        failures.append(f"{len(lines)} lines: standard output {got[1]!r}, without a terminal {ref[1]!r}")
    if ref[2] != "":
        failures.append(f"without a terminal: standard error reads {ref[2]!r}")

# A request as the argument: the terminal is not read, nothing is said.
status, out, err = on_terminal([SHA], [])
if (status, out, err) != (0, SHA_REPLY + "\n", ""):
    failures.append(f"argument on a terminal: exit {status}, out {out!r}, err {err!r}")

for f in failures:
    print("FAILED:", f)
print("tolvaris-run on a terminal:", "ok" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
