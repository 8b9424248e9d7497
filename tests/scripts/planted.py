"""What the *_planted checks share: running each case of a table in which a
fault is planted in a copy of the tree, and judging the check's verdict."""
import pathlib
import tempfile


def run_cases(cases, run):
    """Runs every case (what, setup..., expected): run(*setup) gives the
    check's exit status and output, which must be 0 when `expected` is None,
    else 1 with a line holding `expected`. Prints one line a case and the
    tally; returns 1 when any case went otherwise, else 0."""
    failures = 0
    for what, *setup, expected in cases:
        rc, out = run(*setup)
        if expected is None:
            ok = rc == 0
        else:
            ok = rc == 1 and any(expected in line for line in out.splitlines())
        print(f"{'ok' if ok else 'FAILED'}: {what}")
        if not ok:
            failures += 1
            want = "a pass" if expected is None else f"a failure naming: {expected}"
            print(f"  exit {rc}, want {want}; the check said:\n{out}")
    print(f"planted faults: {len(cases) - failures} as expected, {failures} not")
    return 1 if failures else 0


def main(argv, usage, cases, run_case):
    """The command line SOURCE_DIR: every case run through
    run_case(source, scratch folder, setup...)."""
    if len(argv) != 2:
        raise SystemExit(usage)
    src = pathlib.Path(argv[1]).resolve()
    with tempfile.TemporaryDirectory() as top:
        return run_cases(cases, lambda *setup: run_case(src, pathlib.Path(top), *setup))
