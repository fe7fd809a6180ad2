#!/usr/bin/env python3
"""Checks the tree's #include "..." lines: the one include style (a header of the module spelled
by its path from the module folder, "engine/adaptive_filter.h"; any other project header by its
path from the repository root, "host/lib/module_loader.h"; never ".."), no include circle
between units (a header and its source file with the same stem count as one unit), nothing of
the host side (host/, plugins/, python/) reaching into the module's effect/, panel/ or ui/, and
nothing of boundary/ reaching into ui/. Prints each fault; exits 1 when there is one."""

import os
import re
import sys
from collections import defaultdict

MODULE = "PlugIn/Filter/Adaptive"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
SKIPPED_DIRS = {"build", ".git", "__pycache__", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

HOST_SIDE = ("host/", "plugins/", "python/")
MODULE_INNER = tuple(f"{MODULE}/{room}/" for room in ("effect", "panel", "ui"))


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolver(files):
    by_name = defaultdict(list)
    for path in files:
        by_name[os.path.basename(path)].append(path)
    known = set(files)

    def resolve(includer, spelled):
        # As the compiler looks: beside the includer, then from the module's folder (the
        # "boundary/...", "ui/..." spelling), then a file of that name on some include path.
        here = os.path.normpath(os.path.join(os.path.dirname(includer), spelled))
        for candidate in (here, os.path.normpath(os.path.join(MODULE, spelled))):
            if candidate.replace(os.sep, "/") in known:
                return candidate.replace(os.sep, "/")
        matches = [p for p in by_name.get(os.path.basename(spelled), [])
                   if p.endswith("/" + spelled) or p == spelled]
        if len(matches) > 1:
            # Several files of that name: the one nearest the includer (longest common folder).
            matches.sort(key=lambda p: -len(os.path.commonpath([p, includer])))
        return matches[0] if matches else None

    return resolve


def style_spelling(target):
    """The one spelling of a project header: from the module folder inside the module, from the
    repository root outside it."""
    if target.startswith(MODULE + "/"):
        return target[len(MODULE) + 1:]
    return target


def unit(path):
    return os.path.splitext(path)[0]


def find_cycles(graph):
    """Strongly connected components of more than one unit, or a unit including itself."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    files = list(source_files(root))
    resolve = resolver(files)
    faults = []
    graph = defaultdict(set)
    edges = 0
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            spelled = match.group(1)
            target = resolve(path, spelled)
            if target is None:
                if ".." in spelled.split("/"):
                    faults.append(f'{path}:{number}: #include "{spelled}" climbs with "..": '
                                  "spell the header from the module folder or the repository root")
                continue  # a generated or system header
            edges += 1
            expected = style_spelling(target)
            if spelled != expected:
                faults.append(f'{path}:{number}: #include "{spelled}" should be '
                              f'#include "{expected}"')
            if path.startswith(HOST_SIDE) and target.startswith(MODULE_INNER):
                faults.append(f"{path} includes {target}: the host side reaches into the module")
            if path.startswith(f"{MODULE}/boundary/") and target.startswith(f"{MODULE}/ui/"):
                faults.append(f"{path} includes {target}: the boundary reaches into ui/")
            if unit(target) != unit(path):
                graph[unit(path)].add(unit(target))
    for component in find_cycles(graph):
        faults.append("include circle between " + ", ".join(component))
    for fault in faults:
        print(fault)
    print(f"{len(files)} files, {edges} includes, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
