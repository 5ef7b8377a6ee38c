#!/usr/bin/env python3
"""./start.sh: the command line it gives the station, for the command lines it is given.

Runs a copy of start.sh against a stand-in `stamper` that prints the folder it runs in and its
arguments, so the table below is exactly what the station would be started with."""
import os
import shutil
import subprocess
import sys
import tempfile

CASES = [
    # what start.sh is given            what the station gets
    ([],                                  ["--sim", "W"]),
    (["R"],                               ["--sim", "R"]),
    (["--sim"],                           ["--sim", "W"]),
    (["R", "--sim=eeprom=basic.hex"],     ["--sim=eeprom=basic.hex", "R"]),
    (["--sim=eeprom=basic.hex", "R"],     ["--sim=eeprom=basic.hex", "R"]),
    (["--sim=eeprom=a.hex", "--sim=log=b.log", "R", "P"],
                                          ["--sim=eeprom=a.hex,log=b.log", "R", "P"]),
    (["--sim=eeprom=basic.hex"],          ["--sim=eeprom=basic.hex", "W"]),
    (["--record", "off", "R"],            ["--sim", "--record", "off", "R"]),
    (["--record", "off"],                 ["--sim", "--record", "off", "W"]),
    (["--script=s.txt", "--sim=date=20040101"], ["--sim=date=20040101", "--script=s.txt", "W"]),
    (["--help"],                          ["--sim", "--help"]),
    (["--version"],                       ["--sim", "--version"]),
    (["--", "--sim=x"],                   ["--sim", "--", "--sim=x"]),
]


def main():
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    failures = 0
    with tempfile.TemporaryDirectory(prefix="start-sh-") as top:
        shutil.copy(os.path.join(source, "start.sh"), top)
        os.mkdir(os.path.join(top, "examples"))
        build = os.path.join(top, "fake-build")
        os.mkdir(build)
        fake = os.path.join(build, "stamper")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\npwd\nfor a in "$@"; do echo "$a"; done\n')
        os.chmod(fake, 0o755)
        env = dict(os.environ, STATION_BUILD=build)
        for given, wanted in CASES:
            r = subprocess.run(["bash", os.path.join(top, "start.sh")] + given, env=env,
                               capture_output=True, text=True, timeout=30)
            lines = r.stdout.splitlines()
            got_dir, got_args = (lines[0], lines[1:]) if lines else ("", [])
            if r.returncode != 0 or got_args != wanted or \
                    os.path.realpath(got_dir) != os.path.realpath(os.path.join(top, "examples")):
                failures += 1
                print(f"./start.sh {' '.join(given)}: the station got {got_args} in {got_dir} "
                      f"(status {r.returncode}), wanted {wanted} in examples/\n{r.stderr}")
    print(f"{len(CASES) - failures} of {len(CASES)} command lines as wanted")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
