#!/usr/bin/env python3
"""Sees tests/cross-units.cmake, which runs a cross build's unit test cases, pass on a tree whose
cases are all selected and pass, and fail, for the reason of that tree, on one where a case
fails, a case is left out, an exclusion names no case, or there is no case at all. Each tree is a
ctest folder of its own here, its cases those of a test program that fails the cases whose name
says so.

usage: cross_units_fails.py CMAKE CTEST SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

PROGRAM = """#!/bin/sh
case "$1" in
  --gtest_filter=*Fails*) echo "$1: failed"; exit 1 ;;
esac
exit 0
"""

# Each tree: its tests (case, labelled unit), the exclusions, and what the check says of it
# as it fails, or None where it passes.
TREES = [
    ("every case selected and passing, one failing but excluded",
     [("Unit.Passes", True), ("Views/Unit.PassesToo/1", True), ("Unit.ExcludedFails", True)],
     ["Unit.ExcludedFails"], None),
    ("a case that fails",
     [("Unit.Passes", True), ("Unit.Fails", True)], [],
     "the 2 unit test cases in {tree} did not all run and pass"),
    ("a case left out",
     [("Unit.Passes", True), ("Unit.LeftOut", False)], [], "left out:\n  Unit.LeftOut\n"),
    ("an exclusion of no case",
     [("Unit.Passes", True)], ["Unit.Missing"],
     "excluded, but no case of the unit tests built in {tree}: Unit.Missing"),
    ("no program built", [], [], "no unit test program is built in {tree}"),
    ("every case excluded",
     [("Unit.Passes", True)], ["Unit.Passes"], "no unit test case is built in {tree}"),
]


def tree_with(folder, cases):
    program = os.path.join(folder, "tests", "unit_test")
    os.makedirs(os.path.dirname(program))
    with open(program, "w", encoding="utf-8") as file:
        file.write(PROGRAM)
    os.chmod(program, 0o755)
    with open(os.path.join(folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as file:
        for case, unit in cases:
            # Named as gtest_discover_tests names a parameterized case.
            name = case + (f"  # GetParam() = {case[-1]}" if "/" in case else "")
            file.write(f"add_test([=[{name}]=] {program} [==[--gtest_filter={case}]==])\n")
            if unit:
                file.write(f"set_tests_properties([=[{name}]=] PROPERTIES LABELS unit)\n")


def main():
    cmake, ctest, source_dir = sys.argv[1:]
    faults = 0
    for description, cases, excluded, reason in TREES:
        with tempfile.TemporaryDirectory() as folder:
            tree_with(folder, cases)
            run = subprocess.run([cmake, f"-DTREE={folder}", f"-DCTEST={ctest}",
                                  f"-DEXCLUDED={';'.join(excluded)}", "-P",
                                  os.path.join(source_dir, "tests", "cross-units.cmake")],
                                 capture_output=True, text=True)
            said = " ".join(run.stderr.split())  # CMake wraps and indents its message
            right = (run.returncode == 0 if reason is None else
                     run.returncode != 0 and " ".join(reason.format(tree=folder).split()) in said)
        verdict = "passes" if run.returncode == 0 else "fails"
        lines = run.stderr.splitlines()
        reason = next((lines[i + 1] for i, line in enumerate(lines[:-1])
                       if line.startswith("CMake Error")), "")
        print(f"{description}: {verdict}" + (f" ({reason.strip()})" if run.returncode else ""))
        if not right:
            print(run.stdout + run.stderr, file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
