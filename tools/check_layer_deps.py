#!/usr/bin/env python3
"""Keeps the layering of tools/layers.txt, read from the compiler's own
dependency lists: every file a translation unit of a layer reached (however
its include was written: a path from the root or a relative one, angle
brackets, a macro, a header of any suffix) must sit in that layer or a lower
one, and be no door header (tools/layers.txt) the layer may not open. Prints each upward dependency as "source: includes header (... sits
above ...)" and fails; fails too when the build holds no dependency list of
a layered source, so an unbuilt tree never passes.

Usage: check_layer_deps.py SOURCE_ROOT BUILD_DIR
The build folder's lists come from `ninja -t deps` when it is a Ninja build,
otherwise from the compiler's .d files under it (-MD, as CMake's Makefiles
and any hand-made build write them).
"""
import os
import subprocess
import sys


def read_layers():
    """({folder: (rank, name)}, {door header: highest rank that may open it})"""
    prefixes, doors = {}, {}
    here = os.path.dirname(os.path.realpath(__file__))
    with open(os.path.join(here, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if fields[0] == "door":
                doors[fields[1]] = int(fields[2])
                continue
            rank, name = int(fields[0]), fields[1]
            for prefix in fields[2:]:
                prefixes[prefix] = (rank, name)
    return prefixes, doors


def ninja_deps(build):
    """{object: [dependency, ...]} from `ninja -t deps`; the first
    dependency of an object is its source file."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            # "object: #deps 12, deps mtime 3456 (VALID)"
            current = line.split(": #deps", 1)[0]
            deps[current] = []
        elif current is not None:
            deps[current].append(line.strip())
    return deps


def make_deps(build):
    """{object: [dependency, ...]} from the .d files under the build folder."""
    deps = {}
    for folder, _, names in os.walk(build):
        for name in names:
            if not name.endswith(".d"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read().replace("\\\n", " ")
            # Only the first rule: -MP adds empty rules for each header.
            rule = text.split("\n", 1)[0]
            if ":" not in rule:
                continue
            target, rest = rule.split(": ", 1) if ": " in rule else rule.split(":", 1)
            words = rest.replace("\\ ", "\0").split()
            deps[target.strip()] = [w.replace("\0", " ") for w in words]
    return deps


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    root = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2])
    prefixes, doors = read_layers()
    # The top layer wires the others together and opens every door.
    top = max(rank for rank, _ in prefixes.values())
    if os.path.exists(os.path.join(build, "build.ninja")):
        deps = ninja_deps(build)
    else:
        deps = make_deps(build)

    seen = {}

    def place(path):
        """(relative path, (rank, name)) of a dependency under the source
        root in a layer, else None. Paths in the lists are relative to the
        build folder or absolute."""
        if path in seen:
            return seen[path]
        full = os.path.realpath(os.path.join(build, path))
        found = None
        if full.startswith(root + os.sep):
            rel = os.path.relpath(full, root)
            best = ""
            for prefix in prefixes:
                if rel.startswith(prefix) and len(prefix) > len(best):
                    best = prefix
            if best:
                found = (rel, prefixes[best])
        seen[path] = found
        return found

    checked = 0
    bad = set()
    for obj, files in deps.items():
        if not files:
            continue
        source = place(files[0])
        if source is None:
            # Tests, benchmarks, tools and generated files are in no layer.
            continue
        if not os.path.exists(os.path.join(root, source[0])):
            # A list the build keeps for a source since moved or deleted.
            continue
        checked += 1
        src, (rank, name) = source
        for dep in files[1:]:
            header = place(dep)
            if header and header[1][0] > rank:
                bad.add("%s: includes %s (%s sits above %s)" % (src, header[0], header[1][1], name))
            elif header and header[0] in doors and doors[header[0]] < rank < top:
                bad.add("%s: includes %s (a door %s may not open)" % (src, header[0], name))
    if checked == 0:
        print("no dependency list of a layered source in %s: build it first" % build)
        return 1
    for line in sorted(bad):
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
