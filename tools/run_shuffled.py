#!/usr/bin/python3
"""Runs every test program of a build folder whole, its cases in shuffled order, once.

    /usr/bin/python3 tools/run_shuffled.py BUILD [--seed N] [--jobs N] [--program NAME ...]

CTest runs each case in a process of its own, which hides a case that depends on what ran
before it in the same process, or leaves the process, a server or a print queue otherwise than
it found them. Here each test program runs as one process (`--gtest_shuffle`, one seed for the
whole run, printed so that a failing order can be run again), over exactly the cases CTest
registers for it, with what CTest gives those cases: their environment, working folder,
resource locks and the fixtures they need (the private CUPS scheduler, the mail server, the
office), started and stopped by the fixtures' own set-up and clean-up tests.

It reads the build's test list (`ctest --show-only=json-v1`), writes a CTest file of these
whole-program tests under BUILD/shuffled and runs it with ctest, which keeps the fixtures,
locks and parallel runs as the ordinary run has them. The exit status is ctest's.
"""

import argparse
import json
import os
import random
import subprocess
import sys

FILTER = "--gtest_filter="
# A whole program may run many cases one after another: its time-out is the sum of theirs,
# with CTest's own default for a case that names none.
DEFAULT_CASE_TIMEOUT = 1500.0


def load_tests(build):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(out)["tests"]


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def as_list(value):
    return value if isinstance(value, list) else [value]


class Program:
    def __init__(self, path):
        self.path = path
        self.cases = []
        self.environment = {}
        self.fixtures = set()
        self.locks = set()
        self.workdir = None
        self.timeout = 0.0

    def add(self, case, props):
        self.cases.append(case)
        for entry in as_list(props.get("ENVIRONMENT", [])):
            name, _, value = entry.partition("=")
            if self.environment.get(name, value) != value:
                raise SystemExit(f"{self.path}: its cases set {name} to different values "
                                 f"({self.environment[name]!r}, {value!r}); they cannot run in one process")
            self.environment[name] = value
        self.fixtures.update(as_list(props.get("FIXTURES_REQUIRED", [])))
        self.locks.update(as_list(props.get("RESOURCE_LOCK", [])))
        workdir = props.get("WORKING_DIRECTORY")
        if workdir:
            if self.workdir not in (None, workdir):
                raise SystemExit(f"{self.path}: its cases run in different folders ({self.workdir}, {workdir})")
            self.workdir = workdir
        self.timeout += float(props.get("TIMEOUT", DEFAULT_CASE_TIMEOUT))


def gather(tests):
    """The test programs with their cases, and the fixtures' set-up and clean-up tests."""
    programs = {}
    fixture_tests = []
    for test in tests:
        command = test.get("command") or []
        props = properties(test)
        if "FIXTURES_SETUP" in props or "FIXTURES_CLEANUP" in props:
            fixture_tests.append(test)
            continue
        case = next((a[len(FILTER):] for a in command[1:] if a.startswith(FILTER)), None)
        if case is None:
            continue  # not a case of a test program
        program = programs.setdefault(command[0], Program(command[0]))
        program.add(case, props)
    return programs, fixture_tests


def cmake_quote(text):
    level = "="
    while f"]{level}]" in text:
        level += "="
    return f"[{level}[{text}]{level}]"


def cmake_list(values):
    return cmake_quote(";".join(values))


def write_testfile(folder, programs, fixture_tests, seed):
    os.makedirs(folder, exist_ok=True)
    lines = [f"# Written by tools/run_shuffled.py: every test program whole, shuffled with seed {seed}."]
    needed = set()
    for program in programs.values():
        needed.update(program.fixtures)
    for test in fixture_tests:
        props = properties(test)
        if not needed.intersection(as_list(props.get("FIXTURES_SETUP", [])) + as_list(props.get("FIXTURES_CLEANUP", []))):
            continue
        name = test["name"]
        lines.append(f"add_test({cmake_quote(name)} {' '.join(cmake_quote(a) for a in test['command'])})")
        kept = []
        for key in ("FIXTURES_SETUP", "FIXTURES_CLEANUP", "ENVIRONMENT", "RESOURCE_LOCK"):
            if key in props:
                kept.append(f"{key} {cmake_list(as_list(props[key]))}")
        for key in ("TIMEOUT", "WORKING_DIRECTORY"):
            if key in props:
                kept.append(f"{key} {cmake_quote(str(props[key]))}")
        if kept:
            lines.append(f"set_tests_properties({cmake_quote(name)} PROPERTIES {' '.join(kept)})")
    for path, program in sorted(programs.items()):
        name = "whole:" + os.path.basename(path)
        arguments = [path, "--gtest_shuffle", f"--gtest_random_seed={seed}", FILTER + ":".join(program.cases)]
        lines.append(f"add_test({cmake_quote(name)} {' '.join(cmake_quote(a) for a in arguments)})")
        kept = [f"TIMEOUT {cmake_quote(str(program.timeout))}"]
        if program.environment:
            kept.append("ENVIRONMENT " + cmake_list(f"{k}={v}" for k, v in sorted(program.environment.items())))
        if program.fixtures:
            kept.append("FIXTURES_REQUIRED " + cmake_list(sorted(program.fixtures)))
        if program.locks:
            kept.append("RESOURCE_LOCK " + cmake_list(sorted(program.locks)))
        if program.workdir:
            kept.append("WORKING_DIRECTORY " + cmake_quote(program.workdir))
        lines.append(f"set_tests_properties({cmake_quote(name)} PROPERTIES {' '.join(kept)})")
    with open(os.path.join(folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder (configured and built)")
    parser.add_argument("--seed", type=int, help="gtest's random seed, 1 to 99999 (default: a new one)")
    parser.add_argument("--jobs", type=int, default=4, help="programs run side by side (default 4)")
    parser.add_argument("--program", action="append", default=[],
                        help="only this test program (its file name); may be given more than once")
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.randint(1, 99999)
    if not 1 <= seed <= 99999:
        parser.error("the seed is a number from 1 to 99999")
    build = os.path.abspath(args.build)
    programs, fixture_tests = gather(load_tests(build))
    if args.program:
        unknown = set(args.program) - {os.path.basename(p) for p in programs}
        if unknown:
            parser.error("no such test program: " + ", ".join(sorted(unknown)))
        programs = {p: v for p, v in programs.items() if os.path.basename(p) in args.program}
    if not programs:
        raise SystemExit(f"no test programs in {build}: is it built?")
    folder = os.path.join(build, "shuffled")
    write_testfile(folder, programs, fixture_tests, seed)
    print(f"{len(programs)} test programs, each run whole with --gtest_shuffle --gtest_random_seed={seed}"
          f" (again: {sys.argv[0]} {args.build} --seed {seed})", flush=True)
    result = subprocess.run(["ctest", "--test-dir", folder, "--output-on-failure", "-j", str(args.jobs)])
    if result.returncode != 0:
        print(f"the shuffled run failed with seed {seed}", flush=True)
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
