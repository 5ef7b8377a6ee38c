#!/usr/bin/env python3
"""Runs the runnable examples of the guides against the programs of a build tree.

    run_doc_examples.py --source DIR --build DIR FILE.md...

A fenced block whose info string is `sh run` (``` sh run, optionally followed by `status=N`,
the exit status it must end with, 0 unless given) is run with bash (-e, -u, pipefail) from the
top of a scratch copy of the clone: `examples/` copied, `build/` the build tree's programs,
`start.sh` (started on that build, without installing or building), `tests/fixtures` and `tools`
read-only. A fence that follows a runnable block with only blank lines between, and whose info
string is `text output`, is what the block must print on standard output (trailing blanks and
blank lines at the end not counted). A block that fails, prints other text, or leaves a
`station.db` in examples/ (the user's own record: an example records into a temporary folder or
with --record off) fails the file, named by file and line. Blocks without the marker are left
alone: commands for real hardware, fragments of a script, output shown for reading.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)(```+|~~~+)(.*)$")
TIMEOUT_S = 300


class Block:
    def __init__(self, path, line, info, text):
        self.path, self.line, self.info, self.text = path, line, info.strip(), text
        self.output = None  # the `text output` block that follows, if any

    @property
    def words(self):
        return self.info.split()

    @property
    def runnable(self):
        w = self.words
        return len(w) >= 2 and w[0] == "sh" and w[1] == "run"

    @property
    def status(self):
        for w in self.words[2:]:
            if w.startswith("status="):
                return int(w[len("status="):])
        return 0


def blocks_of(path):
    """Every fenced block of a markdown file, with the line (from 1) of its opening fence."""
    lines = open(path, encoding="utf-8").read().split("\n")
    out, i = [], 0
    last_end = None  # index just past the previous block's closing fence
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3)
        start = i
        body = []
        i += 1
        while i < len(lines):
            c = FENCE.match(lines[i])
            if c and c.group(2).startswith(fence[0] * len(fence)) and not c.group(3).strip():
                break
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        b = Block(path, start + 1, info, "\n".join(body) + "\n")
        if out and info.strip() == "text output" and last_end is not None and \
                all(not l.strip() for l in lines[last_end:start]) and out[-1].runnable:
            out[-1].output = b
        out.append(b)
        i += 1
        last_end = i
    return out


def scratch_clone(source, build, top):
    """A copy of the clone a reader would stand in, that no example can change."""
    shutil.copytree(os.path.join(source, "examples"), os.path.join(top, "examples"),
                    ignore=shutil.ignore_patterns("station.db*", "*.log", "CMS_*.dat", "__pycache__"))
    os.symlink(os.path.abspath(build), os.path.join(top, "build"))
    shutil.copy(os.path.join(source, "start.sh"), top)
    os.makedirs(os.path.join(top, "tests"))
    os.symlink(os.path.join(source, "tests", "fixtures"), os.path.join(top, "tests", "fixtures"))
    os.symlink(os.path.join(source, "tools"), os.path.join(top, "tools"))


def trimmed(text):
    lines = [l.rstrip() for l in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def run_block(b, source, build):
    """None when the block ran as its guide says, else what went wrong."""
    with tempfile.TemporaryDirectory(prefix="doc-example-") as top:
        scratch_clone(source, build, top)
        env = dict(os.environ, STATION_BUILD=os.path.abspath(build), HOME=top, TERM="xterm-256color")
        try:
            r = subprocess.run(["bash", "-euo", "pipefail", "-c", b.text], cwd=top, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               errors="replace", timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return f"did not end within {TIMEOUT_S} s"
        said = f"\n--- standard output\n{r.stdout}--- standard error\n{r.stderr}"
        if r.returncode != b.status:
            return f"ended with status {r.returncode}, the guide expects {b.status}{said}"
        if b.output is not None and trimmed(r.stdout) != trimmed(b.output.text):
            import difflib
            diff = "\n".join(difflib.unified_diff(trimmed(b.output.text), trimmed(r.stdout),
                                                  f"{b.path}:{b.output.line}", "printed", lineterm=""))
            return f"printed other text than the guide shows:\n{diff}"
        if any(n.startswith("station.db") for n in os.listdir(os.path.join(top, "examples"))):
            return ("left a station.db in examples/, the user's own record there: record into a "
                    "temporary folder or with --record off")
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    source = os.path.abspath(a.source)
    failed = ran = 0
    for f in a.files:
        path = f if os.path.isabs(f) else os.path.join(source, f)
        name = os.path.relpath(path, source)
        for b in blocks_of(path):
            if not b.runnable:
                continue
            b.path = name
            ran += 1
            why = run_block(b, source, a.build)
            if why:
                failed += 1
                print(f"{name}:{b.line}: the example failed: {why}\n")
            else:
                print(f"{name}:{b.line}: ok")
    print(f"{ran - failed} of {ran} runnable examples ran as their guides say")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
