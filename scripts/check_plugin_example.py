#!/usr/bin/env python3
"""Builds the worked example of docs/PLUGINS.md the way the page says, so
that the page's code keeps building against the public header alone.

    check_plugin_example.py PLUGINS_MD INCLUDE_DIR CXX OUT_DIR

Takes the ```cpp block that starts with "// hello_plugin.cpp", writes it to
OUT_DIR/hello_plugin.cpp, compiles it with CXX, -I INCLUDE_DIR (the folder
of zlt_plugin.h) and pkg-config's Qt6Widgets flags into OUT_DIR/Hello.plg,
and checks that the library exports PluginInfo and Execute and nothing
else of its own. Exits 1 (saying why) when any step fails. ctest runs it as
the test `plugin_doc_example`.
"""

import os
import re
import shlex
import subprocess
import sys

MARK = "// hello_plugin.cpp"


def example(markdown):
    for block in re.findall(r"```cpp\n(.*?)```", markdown, re.S):
        if block.startswith(MARK):
            return block
    return None


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(" ".join(shlex.quote(c) for c in command) + "\n" + result.stdout + result.stderr)
        sys.exit(1)
    return result.stdout


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    page, include, cxx, out = argv[1:]
    with open(page, encoding="utf-8") as f:
        code = example(f.read())
    if code is None:
        sys.stderr.write(f"{page}: no ```cpp block starting with {MARK}\n")
        return 1
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, "hello_plugin.cpp")
    library = os.path.join(out, "Hello.plg")
    with open(source, "w", encoding="utf-8") as f:
        f.write(code)
    cflags = run(["pkg-config", "--cflags", "Qt6Widgets"]).split()
    libs = run(["pkg-config", "--libs", "Qt6Widgets"]).split()
    run([cxx, "-std=c++17", "-shared", "-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden",
         "-Wall", "-Wextra", "-Werror", "-I", include] + cflags + [source, "-o", library] + libs)
    exported = set(run(["nm", "-D", "--defined-only", "--format=just-symbols", library]).split())
    ours = {s for s in exported if not s.startswith("_")}
    if ours != {"PluginInfo", "Execute"}:
        sys.stderr.write(f"{library} exports {sorted(ours)}, not PluginInfo and Execute alone\n")
        return 1
    print(f"plugin example: {library} builds and exports PluginInfo and Execute")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
