#!/usr/bin/env python3
"""Holds the tests a build registers in ctest to what should be there, so that none goes
missing unseen. What should be there comes from outside the registration:

- every case of the test sources (TEST, TEST_F, TEST_P in tests/) is in a test program built
  here, and every case of every test program built here is a ctest test of its own;
- the processors of cmake/processors.txt are those of the toolchain files in cmake/toolchains/,
  and each has its end-to-end tests (every case of program_test but the build-time texts, again
  natively where its row says native), its unit tests and, where its row names one, its static
  tarball's tests as this machine's tarball has them;
- each cross build runs every case of the unit tests that doc/testing.md names, built there and
  listed by the programs themselves, but its row's excluded ones;
- every test that doc/testing.md's table of what runs where names is registered in the builds
  its row gives; each emulated x86-64 model runs the scan and the program on the same model; each
  run on another filesystem runs the programs that the row names.

usage: registered.py SOURCE_DIR BUILD_DIR CTEST [--without TEST] [--self-test]
--without TEST: the check as if TEST were not registered (NAME:TEST in the cross build NAME);
--self-test: each part of the check, run again without a test it found, fails naming it.
"""

import argparse
import fnmatch
import functools
import glob
import json
import os
import platform
import re
import subprocess
import sys

TABLE_LAYER = "Layer"
# The one case of program_test that the cross builds leave out (doc/testing.md): the
# build-time texts' program is not built for other processors.
NOT_CROSS = "Program.PrintsItsBuildTimeTextsVerbatim"


class Check:
    def __init__(self):
        self.faults = []
        self.held = 0  # how many expectations were held, for the closing line
        self.part = None
        self.found = {}  # part -> the registered tests it found where it expected them

    def expect(self, condition, fault, test=None, named=None):
        """Holds CONDITION, else FAULT; TEST, where given, is the registered test found, whose
        fault names it, or NAMED."""
        self.held += 1
        if not condition:
            self.faults.append(fault)
        elif test is not None:
            self.found.setdefault(self.part, []).append((test, named or test))


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


@functools.cache
def registered_tests(ctest, folder):
    """Each test ctest runs in FOLDER: name -> (command, properties)."""
    listing = subprocess.run([ctest, "--test-dir", folder, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        # A parameterized case's name, without the value that ctest's listing shows beside it.
        name = re.sub(r"\s+# GetParam\(\) = .*", "", test["name"], flags=re.S)
        tests[name] = (test.get("command", []), properties)
    return tests


@functools.cache
def listed_cases(command):
    """The cases a GoogleTest program lists, run as COMMAND."""
    run = subprocess.run(list(command) + ["--gtest_list_tests"], capture_output=True, text=True,
                         timeout=120)
    if run.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} --gtest_list_tests: exit {run.returncode}\n"
                           f"{run.stderr}")
    cases, suite = [], None
    for line in run.stdout.splitlines():
        if not line.strip():
            continue
        name = line.split("#")[0].strip()
        if not line.startswith(" "):
            suite = name
        else:
            cases.append(suite + name)
    return cases


def test_programs(folder):
    """The test programs built in FOLDER and below: path -> name."""
    programs = {}
    for root, _, files in os.walk(folder):
        for file in files:
            path = os.path.join(root, file)
            if file.endswith("_test") and os.access(path, os.X_OK):
                programs[path] = file
    return programs


def source_cases(source_dir):
    """Each case the test sources define: (suite, name, parameterized)."""
    cases = []
    macro = re.compile(r"^\s*TEST(_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.M)
    for root, _, files in os.walk(os.path.join(source_dir, "tests")):
        for file in files:
            if file.endswith(".cpp"):
                for kind, suite, name in macro.findall(read(os.path.join(root, file))):
                    cases.append((os.path.join(root, file), suite, name, kind == "_P"))
    return cases


def processor_rows(source_dir):
    """The rows of cmake/processors.txt, each a dict by the header's column names."""
    columns, rows = None, []
    for line in read(os.path.join(source_dir, "cmake", "processors.txt")).splitlines():
        fields = line.split()
        if fields[:2] == ["#", "name"]:
            columns = fields[1:]
        elif fields and not fields[0].startswith("#"):
            if columns is None or len(fields) != len(columns):
                raise RuntimeError(f"cmake/processors.txt: a row not of its header: {line}")
            rows.append({c: (f if f != "-" else "") for c, f in zip(columns, fields)})
    return rows


def toolchain_triples(source_dir):
    """The triples of the toolchain files for the Linux program on other processors: those
    that take the shared part, cmake/toolchains/linux-cross.cmake."""
    folder = os.path.join(source_dir, "cmake", "toolchains")
    return {file[:-len(".cmake")] for file in os.listdir(folder)
            if file.endswith(".cmake") and "linux-cross.cmake" in read(os.path.join(folder, file))}


def doc_table(source_dir):
    """doc/testing.md's table of what runs where: (layer, tests cell, build) per row."""
    rows = []
    for line in read(os.path.join(source_dir, "doc", "testing.md")).splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("|") and len(cells) == 4 and cells[0] != TABLE_LAYER \
                and not set(cells[0]) <= set("-"):
            rows.append((cells[0], cells[1], cells[3]))
    return rows


def doc_unit_programs(source_dir):
    """The unit test programs, as doc/testing.md names them in its paragraph on them."""
    text = read(os.path.join(source_dir, "doc", "testing.md"))
    paragraph = re.search(r"^The unit tests,.*?(?:\n\n|\Z)", text, re.M | re.S)
    if not paragraph:
        return None
    return re.findall(r"`(\w+_test)`", paragraph.group(0))


def expand(pattern, names):
    """A pattern of the docs, with <name> for each processor and {a,b} for each of a and b."""
    if "<name>" in pattern:
        return [p for name in names for p in expand(pattern.replace("<name>", name), names)]
    braces = re.search(r"\{([^}]*)\}", pattern)
    if braces:
        return [p for choice in braces.group(1).split(",")
                for p in expand(pattern[:braces.start()] + choice + pattern[braces.end():], names)]
    return [pattern]


def filtered_case(command):
    """The case a test runs, where its command runs a GoogleTest program with a filter of one."""
    for argument in command:
        if argument.startswith("--gtest_filter="):
            return argument[len("--gtest_filter="):]
    return None


def hold(source_dir, build_dir, ctest, without=None):
    """The check of the build in BUILD_DIR, as if WITHOUT were not registered there."""
    check = Check()
    tests = dict(registered_tests(ctest, build_dir))
    tests.pop(without, None)
    cache = read(os.path.join(build_dir, "CMakeCache.txt"))
    sanitizer = re.search(r"^MARAVOX_SANITIZE:BOOL=(ON|TRUE|1)$", cache, re.M) is not None
    build = "sanitizer" if sanitizer else "release"

    # Every case of every test program built here, a ctest test of its own. The program the
    # emulated x86-64 models run is left to their check below: it runs one case on each.
    programs = test_programs(os.path.join(build_dir, "tests"))
    check.part = "cases of the test programs"
    run = {}  # program path -> {case: the test that runs it alone}
    for name, (command, _) in tests.items():
        case = filtered_case(command)
        for argument in command:
            if argument in programs and case:
                run.setdefault(argument, {})[case] = name
    cases_of = {}
    for path, program in sorted(programs.items()):
        cases_of[program] = listed_cases((path,))
        if program == "program_emulated_test":
            continue
        check.expect(cases_of[program], f"{program} lists no case")
        for case in cases_of[program]:
            if case == NOT_CROSS and program != "program_test":
                continue  # built again to run another processor's program
            test = run.get(path, {}).get(case)
            check.expect(test, f"{program}: {case} is not registered", test, case)

    # Every case of the test sources in a program built here. The release build builds them all;
    # the sanitizer build neither the DOS, Windows and package tests nor those on emulators.
    if build == "release":
        built_cases = {c for cases in cases_of.values() for c in cases}
        for path, suite, name, parameterized in source_cases(source_dir):
            if parameterized:
                found = any(re.fullmatch(rf"(\w+/)?{suite}\.{name}/.*", c) for c in built_cases)
            else:
                found = f"{suite}.{name}" in built_cases
            check.expect(found, f"{os.path.relpath(path, source_dir)}: {suite}.{name} is in "
                                "no test program of this build")

    # The processors, each row with its tests.
    check.part = "the processors' tests"
    rows = processor_rows(source_dir) if build == "release" else []
    if build == "release":
        triples = toolchain_triples(source_dir)
        check.expect(triples, "cmake/toolchains/ has no toolchain file for another processor")
        for triple in sorted(triples - {row["triple"] for row in rows}):
            check.faults.append(f"cmake/toolchains/{triple}.cmake has no row in "
                                "cmake/processors.txt")
        for row in rows:
            check.expect(row["triple"] in triples,
                         f"{row['name']}: no toolchain file cmake/toolchains/{row['triple']}.cmake")
    program_cases = [c for c in cases_of.get("program_test", []) if c != NOT_CROSS]
    machine = platform.machine()
    own_tarball = [n for n in tests if re.search(rf"/(static_)?{machine}$", n)]
    if rows:
        check.expect(own_tarball, f"no test of the static tarball for {machine}")
        check.expect(program_cases, "program_test lists no case for the processors to run")
    unit_programs = doc_unit_programs(source_dir)
    check.expect(unit_programs, "doc/testing.md names no unit test program in the paragraph "
                                "that begins \"The unit tests,\"")
    for row in rows:
        name = row["name"]
        check.expect(f"{name}.unit_tests" in tests, f"{name}.unit_tests is not registered",
                     f"{name}.unit_tests")
        runs = [name] + ([f"{name}_native"] if row["native"] else [])
        for run_name in runs:
            for case in program_cases:
                test = f"{run_name}.{case}"
                check.expect(test in tests, f"{test} is not registered", test)
        if row["static"]:
            for test in own_tarball:
                tarball = re.sub(rf"{machine}$", row["static"], test)
                check.expect(tarball in tests,
                             f"{name}'s static tarball: {tarball} is not registered", tarball)
        hold_cross_units(check, ctest, os.path.join(build_dir, name), row, unit_programs or [],
                         without)

    # The unit tests, labelled so here too, and only they.
    check.part = "the unit tests' label"
    for name, (command, properties) in tests.items():
        unit = filtered_case(command) is not None and any(
            a in programs and programs[a] in (unit_programs or []) for a in command)
        labelled = "unit" in properties.get("LABELS", [])
        check.expect(unit == labelled, f"{name} is {'' if unit else 'not '}a unit test's case "
                                       f"but is {'' if labelled else 'not '}labelled unit")

    # What doc/testing.md's table says runs in this build.
    check.part = "doc/testing.md's table"
    names = [row["name"] for row in rows]
    for layer, cell, builds in doc_table(source_dir):
        if builds not in ("both", build):
            continue
        layer_programs = []
        layer_tests = []
        for token in re.findall(r"`([^`]+)`", cell):
            if " " in token or os.path.isabs(token) or glob.glob(os.path.join(source_dir, token)) \
                    or re.fullmatch(r"[a-z0-9]+", token):
                continue  # a command, a file of the sources, a processor or a call
            for pattern in expand(token, names):
                if re.fullmatch(r"\w+_test", pattern):
                    layer_programs.append(pattern)
                    check.expect(pattern in programs.values(),
                                 f"doc/testing.md ({layer}): no test program {pattern} is built")
                elif "*" in pattern:
                    matches = [n for n in sorted(tests) if fnmatch.fnmatchcase(n, pattern)
                               or fnmatch.fnmatchcase(n, "*/" + pattern)]
                    check.expect(matches, f"doc/testing.md ({layer}): no test {pattern} is "
                                          "registered", matches[0] if len(matches) == 1 else None)
                else:
                    layer_tests.append(pattern)
                    check.expect(pattern in tests,
                                 f"doc/testing.md ({layer}): {pattern} is not registered", pattern)
        # A run on another filesystem runs every program the row names.
        for test in layer_tests:
            if test in tests and os.path.basename(tests[test][0][0]) == "on_filesystem.sh":
                ran = {os.path.basename(a) for a in tests[test][0] if a in programs}
                for program in layer_programs:
                    check.expect(program in ran, f"{test} does not run {program}")

    # Each emulated x86-64 model runs the scan's test and the program on the same model.
    check.part = "the emulated models"
    for name, (command, properties) in sorted(tests.items()):
        model = re.fullmatch(r"text_scan_test\.emulated_(\w+)", name)
        if not model:
            continue
        cpu = command[command.index("-cpu") + 1] if "-cpu" in command else None
        check.expect(cpu, f"{name} names no -cpu")
        check.expect(any(e.startswith("MARAVOX_EMULATED_SCAN_FORM=")
                         for e in properties.get("ENVIRONMENT", [])),
                     f"{name} is given no form to expect")
        program_run = f"program.emulated_{model.group(1)}"
        program = tests.get(program_run)
        check.expect(program, f"{program_run} is not registered", program_run)
        if program:
            check.expect(f"QEMU_CPU={cpu}" in program[1].get("ENVIRONMENT", []),
                         f"program.emulated_{model.group(1)} does not run on {cpu}")
            check.expect(filtered_case(program[0]) in cases_of.get("program_emulated_test", []),
                         f"program.emulated_{model.group(1)} runs no case of its program")

    check.registered = len(tests)
    check.build = build
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source_dir")
    parser.add_argument("build_dir")
    parser.add_argument("ctest")
    parser.add_argument("--without", help="the check as if this test were not registered")
    parser.add_argument("--self-test", action="store_true",
                        help="see each part of the check fail with a test it found taken away")
    arguments = parser.parse_args()
    check = hold(arguments.source_dir, arguments.build_dir, arguments.ctest, arguments.without)
    if not arguments.self_test:
        for fault in check.faults:
            print(fault, file=sys.stderr)
        print(f"{check.registered} tests registered in {arguments.build_dir}; {check.held} "
              f"expectations held, {len(check.faults)} not")
        return 1 if check.faults else 0

    # The check run again for each part, with the first test that part found taken away: it
    # must fail, naming the test.
    failed = 0
    for part, found in sorted(check.found.items()):
        taken, name = found[0]
        run = subprocess.run([sys.executable, __file__, arguments.source_dir,
                              arguments.build_dir, arguments.ctest, "--without", taken],
                             capture_output=True, text=True)
        named = name in run.stderr
        print(f"{part}: without {taken}: exit {run.returncode}, "
              f"{'naming it' if named else 'not naming it'}")
        if run.returncode == 0 or not named:
            print(run.stdout + run.stderr, file=sys.stderr)
            failed += 1
    parts = ["cases of the test programs", "doc/testing.md's table"]
    if check.build == "release":
        parts += ["the processors' tests", "the cross builds' unit tests", "the emulated models"]
    for part in parts:
        if part not in check.found:
            print(f"{part}: found nothing it expects, to take away", file=sys.stderr)
            failed += 1
    return 1 if failed else 0


def hold_cross_units(check, ctest, tree, row, unit_programs, without):
    """The cross build in TREE runs every case of the unit tests built there but its row's
    excluded ones, as tests/cross-units.cmake selects them: those labelled unit. WITHOUT, as
    NAME:TEST, is a test of the cross build NAME taken away."""
    name = row["name"]
    part, check.part = check.part, "the cross builds' unit tests"
    if not os.path.isdir(tree):
        check.faults.append(f"{name}: no cross build {tree}")
        return
    tests = dict(registered_tests(ctest, tree))
    if without and without.startswith(f"{name}:"):
        tests.pop(without[len(name) + 1:], None)
    built = test_programs(os.path.join(tree, "tests"))
    # The emulator each test program starts through there, from its tests' commands.
    emulator = None
    for command, _ in tests.values():
        for i, argument in enumerate(command):
            if argument in built and filtered_case(command):
                emulator = command[:i]
    expected = set()
    for program in unit_programs:
        path = os.path.join(tree, "tests", program)
        check.expect(path in built, f"{name}: the unit test {program} is not built in {tree}")
        if path in built and emulator is not None:
            expected.update(listed_cases(tuple(emulator) + (path,)))
    check.expect(emulator is not None, f"{name}: no test in {tree} runs a test program there")
    excluded = set(row["excluded"].split(",")) - {""}
    for case in sorted(excluded - expected):
        check.faults.append(f"{name}: excluded, but no case of its unit tests: {case}")
    selected = {n for n, (_, p) in tests.items() if "unit" in p.get("LABELS", [])} - excluded
    for case in sorted(expected - excluded):
        check.expect(case in selected, f"{name}.unit_tests leaves out {case}", f"{name}:{case}",
                     case)
    for case in sorted(selected - expected):
        check.faults.append(f"{name}.unit_tests runs {case}, no case of its unit tests")
    check.part = part


if __name__ == "__main__":
    sys.exit(main())
