#!/usr/bin/env python3
"""run_doc_examples.py on a guide of known blocks: it runs the marked ones only, from a scratch
clone, and names by file and line exactly those that fail, for each way an example can fail."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
FAILING = {11, 40, 50, 58}   # the opening fences of the blocks that must fail
PASSING = {5, 23, 29}


def main():
    build = sys.argv[1]
    r = subprocess.run([sys.executable, os.path.join(HERE, "run_doc_examples.py"), "--source", SOURCE,
                        "--build", build, os.path.join(HERE, "fixtures", "guide.md")],
                       capture_output=True, text=True, timeout=120)
    failed = {int(m) for m in re.findall(r"^tests/docs/fixtures/guide\.md:(\d+): the example failed", r.stdout, re.M)}
    passed = {int(m) for m in re.findall(r"^tests/docs/fixtures/guide\.md:(\d+): ok$", r.stdout, re.M)}
    why = {"40": "printed other text", "50": "station.db", "11": "status 1", "58": "status 4"}
    ok = failed == FAILING and passed == PASSING and r.returncode == 1
    for line, text in why.items():
        if not re.search(rf"guide\.md:{line}: the example failed: .*{re.escape(text)}", r.stdout):
            ok = False
    if not ok:
        print(f"failed {sorted(failed)} (wanted {sorted(FAILING)}), passed {sorted(passed)} "
              f"(wanted {sorted(PASSING)}), status {r.returncode} (wanted 1)\n{r.stdout}{r.stderr}")
        return 1
    print("the extractor ran the marked blocks and named each failing one by its line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
