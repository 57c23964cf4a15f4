#!/usr/bin/python3
"""The house's layering rules, checked over every #include of the tree.

    tools/check_layers.py [ROOT]

Prints each include that breaks a rule as FILE:LINE: the include, and why; exits 1 when
there is any, and also reports every loop of includes among the project's own files.
CI runs it (.ci/run) before building.

The rules:
- Qt is included only by the Qt front end (platform/qt) and the tests that drive it
  (tests/platform/qt, the screenshot tests and their set-up, tests/support/qt_screen).
- Nothing under platform/ includes attendance/, export/, app/, tools/ or tests/.
- Inside platform/ each library includes only the libraries below it (LAYERS).
- Only app/, tools/ and the tests include the Qt front end.
- export/ never includes attendance/.
- Inside export/ the writers and the office exporters stand side by side on the exporters'
  frame: neither includes the other, and the frame includes neither.
- attendance/dictionary includes no other application folder; attendance/common only the
  dictionary; no application folder but attendance/shell includes attendance/shell.
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}
SKIPPED_FOLDERS = {".git", ".ci"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')

# What each library of the runtime layer may include of platform/; a folder not named here
# (a library still to come) may include any of them but platform/qt.
LAYERS = {
    "platform/core": {"platform/core"},
    "platform/data": {"platform/core", "platform/data"},
    "platform/report": {"platform/core", "platform/report"},
    "platform/ui": {"platform/core", "platform/ui"},
    "platform/ui/managers": {"platform/core", "platform/data", "platform/report", "platform/ui",
                             "platform/ui/managers"},
    "platform/qt": {"platform/core", "platform/ui", "platform/report", "platform/qt"},
    "platform/mail": {"platform/core", "platform/ui", "platform/mail"},
    "platform/automation": {"platform/core", "platform/ui", "platform/automation"},
}

# The application's own folder.
APPLICATION = "attendance"


def library_of(path):
    """The platform library a file of platform/ belongs to: its deepest folder in LAYERS."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 1, -1):
        folder = "/".join(parts[:n])
        if folder in LAYERS:
            return folder
    return "/".join(parts[:2])


def included_library(target):
    parts = target.split("/")
    for n in range(len(parts) - 1, 1, -1):
        folder = "/".join(parts[:n])
        if folder in LAYERS:
            return folder
    return "/".join(parts[:2])


def is_test(path):
    return path.startswith("tests/")


def qt_allowed(path):
    return (path.startswith("platform/qt/") or path.startswith("tests/platform/qt/")
            or path.endswith("screen_test.cpp") or path.startswith("tests/support/qt_screen."))


def check(path, bracket, target):
    """The reason this include breaks a rule, or None."""
    if bracket == "<":
        if re.match(r"Q[A-Za-z0-9_]*(/|$)", target) and not qt_allowed(path):
            return "Qt is included only by platform/qt and the tests that drive it"
        return None
    top = target.split("/")[0]
    if path.startswith("platform/"):
        if top in {"attendance", "export", "app", "tools", "tests"}:
            return "the runtime layer includes nothing of " + top + "/"
        if top == "platform":
            mine, theirs = library_of(path), included_library(target)
            allowed = LAYERS.get(mine)
            if allowed is None:
                if theirs == "platform/qt":
                    return "only app/, tools/ and tests include the Qt front end"
            elif theirs not in allowed:
                return mine + " may include only " + ", ".join(sorted(allowed))
        return None
    if target.startswith("platform/qt/") and not (path.startswith("app/") or path.startswith("tools/")
                                                   or is_test(path)):
        return "only app/, tools/ and tests include the Qt front end"
    if path.startswith("export/") and top == "attendance":
        return "export/ never includes attendance/"
    exporters = {"export/writers", "export/office"}
    folder = "/".join(path.split("/")[:2])
    wanted = "/".join(target.split("/")[:2])
    if wanted in exporters and wanted != folder and folder in exporters | {"export/frame"}:
        return folder + " never includes " + wanted + "/ (the exporters share export/frame)"
    if path.startswith(APPLICATION + "/"):
        folder = path.split("/")[1]
        if top == APPLICATION:
            wanted = target.split("/")[1]
            if wanted == folder:
                return None
            if folder == "dictionary":
                return "the dictionary includes no other application folder"
            if folder == "common" and wanted != "dictionary":
                return "attendance/common includes only the dictionary"
            if wanted == "shell" and folder != "shell":
                return "no application folder but attendance/shell includes attendance/shell"
    return None


def sources(root):
    for file in sorted(root.rglob("*")):
        relative = file.relative_to(root)
        if relative.parts[0] in SKIPPED_FOLDERS or relative.parts[0].startswith("build"):
            continue
        if file.suffix in SOURCE_SUFFIXES and file.is_file():
            yield relative.as_posix(), file


def loops(graph):
    """Every loop of includes, each as the list of files around it (Tarjan's components)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph.get(node, ()):
                    found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    violations = []
    graph = {}
    files = dict(sources(root))
    for path, file in files.items():
        graph[path] = set()
        text = file.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, target = m.groups()
            why = check(path, bracket, target)
            if why:
                violations.append(f"{path}:{number}: #include {bracket}{target}{'>' if bracket == '<' else chr(34)}: {why}")
            if bracket == '"':
                beside = (pathlib.PurePosixPath(path).parent / target).as_posix()
                for candidate in (target, beside):
                    if candidate in files:
                        graph[path].add(candidate)
                        break
    for component in loops(graph):
        violations.append(f"{component[0]}:1: includes loop: " + " -> ".join(component))
    for v in violations:
        print(v)
    if violations:
        print(f"{len(violations)} layering violation(s)", file=sys.stderr)
        return 1
    print(f"layering: {len(files)} files, no violation")
    return 0


if __name__ == "__main__":
    sys.exit(main())
