#!/usr/bin/env python3
"""The layer check: every `#include "folder/..."` in our sources follows the
layer order, and no Qt header is included below the gui line.

    check_layers.py [SOURCE_DIR]

Reads every .h, .cpp and .h.in below SOURCE_DIR (default: the folder above
this script), skipping build folders (those holding a CMakeCache.txt).
Prints each violation as `file:line: include (reason)` and exits 1 when there
is one, 0 otherwise. ctest runs it as the test `layer_check`; the same table
is drawn in docs/ARCHITECTURE.md.
"""

import os
import re
import sys
from dataclasses import dataclass, field

# ---------------------------------------------------------------------------
# The table. A unit owns paths: a path ending in "/" is a folder, any other
# path is one file named without its extension. A file belongs to the unit
# with the longest path that holds it. `uses` lists what the unit's code may
# include besides itself; `qt` says whether it may include Qt headers, and
# `qt_tests` whether its tests may (to check our output with Qt's readers).
#
# Tests (files in a `tests/` folder of a unit) may include what their unit's
# code may, their own unit (tests included), the test support, and what
# `test_uses` adds. No other unit's tests/ files may be included by anyone.


@dataclass
class Unit:
    name: str
    paths: list
    uses: list
    qt: bool = False
    qt_tests: bool = False
    test_uses: list = field(default_factory=list)


ENGINE = ["base", "engine"]
DATA = ENGINE + ["query", "tvdata"]
BELOW_APP = DATA + ["update format", "updates", "updates/client", "xmltv", "appearance", "shell/logic", "channels"]
BELOW_GUI = BELOW_APP + ["app"]

UPDATE_FORMAT_FILES = [
    "updates/blocks", "updates/container", "updates/lzhuf", "updates/plain_update",
    "updates/records", "updates/update_error", "updates/update_scan",
]

LAYERS = [
    #    name             paths                 uses
    Unit("base",          ["base/"],            []),
    Unit("engine",        ["engine/"],          ["base"]),
    Unit("test support",  ["engine/tests/test_util", "engine/tests/db_test_util"], ENGINE),
    # query's tests run the languages on the guide's own database as well.
    Unit("query",         ["query/"],           ENGINE, test_uses=["tvdata"]),
    Unit("tvdata",        ["tvdata/"],          ENGINE),
    # The update file format stands on base alone (its fuzz target builds it
    # so); the import writes into the TV database.
    Unit("update format", UPDATE_FORMAT_FILES,  ["base"]),
    Unit("updates",       ["updates/"],         DATA + ["update format"]),
    # The schedule server's client: the requests, the channel choice, HTTP.
    Unit("updates/client", ["updates/client/"], DATA + ["update format", "updates"]),
    # XMLTV listings in and out, through the update data and their import.
    Unit("xmltv",         ["xmltv/"],           DATA + ["update format", "updates"]),
    # Settings, skin and language files: formats on base alone, so the two
    # editors can take them without the guide.
    Unit("appearance",    ["appearance/"],      ["base"]),
    Unit("shell/logic",   ["shell/logic/"],     DATA + ["appearance"]),
    # The print job: rows, page layout and passes, below the widgets.
    Unit("channels",      ["channels/"],        DATA + ["appearance", "shell/logic"]),
    # Plug-ins: the rules of the interface and its lists over the database
    # (the public header plugins/include/zlt_plugin.h is part of it).
    Unit("plugins",       ["plugins/"],         DATA + ["appearance", "shell/logic"]),
    Unit("app",           ["app/"],             BELOW_APP),
    Unit("tools/zltdb",   ["tools/zltdb/"],     BELOW_GUI + ["tools/sample", "tools/zlt_serve"]),
    # The schedule server; zltdb writes its folders.
    Unit("tools/zlt_serve", ["tools/zlt_serve/"], BELOW_GUI + ["tools/sample"]),
    Unit("tools/sample",  ["tools/sample/"],    BELOW_GUI, qt_tests=True),
    Unit("tools",         ["tools/"],           BELOW_GUI + ["tools/sample"]),
    # The start benchmark's baseline reports the way the guide does.
    Unit("bench",         ["bench/"],           BELOW_GUI + ["tools/sample", "tools/zlt_serve", "shell/ui"], qt=True),
    # The gui programs. The editors share only the file formats and the Qt
    # support (the modal seam, a skin's pictures) with the guide.
    Unit("qt_support",    ["qt_support/"],      ["base"], qt=True),
    Unit("shell/ui",      ["shell/ui/"],        BELOW_GUI + ["plugins", "plugins/ui", "qt_support"], qt=True),
    # The loader and the library manager, and the guide's exported functions
    # that need Qt; the plug-in of our own builds against the public header
    # alone (included by its name, not by a path of ours).
    Unit("plugins/ui",    ["plugins/ui/"],      BELOW_GUI + ["plugins"], qt=True),
    Unit("plugins/reminders", ["plugins/reminders/"], [], qt=True),
    Unit("skin_editor",   ["skin_editor/"],     ["base", "appearance", "qt_support"], qt=True),
    Unit("lang_editor",   ["lang_editor/"],     ["base", "appearance", "qt_support"], qt=True),
]

# ---------------------------------------------------------------------------

UNITS = {u.name: u for u in LAYERS}
SOURCE_SUFFIXES = (".h", ".cpp", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*(<[^>]+>|"[^"]+")')


def stem(path):
    for suffix in SOURCE_SUFFIXES:
        if path.endswith(suffix):
            return path[: -len(suffix)]
    return path


def unit_of(path):
    """The unit owning `path` (relative, with "/"), or None."""
    best, best_len = None, -1
    for unit in LAYERS:
        for p in unit.paths:
            owns = path.startswith(p) if p.endswith("/") else stem(path) == p
            if owns and len(p) > best_len:
                best, best_len = unit, len(p)
    return best


def is_test(path, unit):
    """Whether `path` lies in a tests/ folder of its unit."""
    if unit is None or unit.name == "test support":
        return False
    return "/tests/" in "/" + path


def judge(path, target, our_folders):
    """The reason `path` may not include "target", or None when it may."""
    src = unit_of(path)
    if target.split("/")[0] not in our_folders:
        return None  # not one of our folders (a library's header)
    dst = unit_of(target)
    if src is None:
        return "folder not in the layer table"
    if dst is None:
        return f"{target.split('/')[0]}/ is not in the layer table"
    src_test = is_test(path, src)
    if is_test(target, dst) and not (src_test and dst is src):
        return f"tests of {dst.name} are for {dst.name}'s tests only"
    if dst is src:
        return None
    allowed = set(src.uses)
    if src_test:
        allowed |= {"test support"} | set(src.test_uses)
    if dst.name in allowed:
        return None
    who = f"tests of {src.name}" if src_test else src.name
    return f"{who} may not use {dst.name}"


def judge_qt(path):
    """The reason `path` may not include a Qt header, or None when it may."""
    unit = unit_of(path)
    if unit is None or unit.qt or (unit.qt_tests and is_test(path, unit)):
        return None
    return f"no Qt in {unit.name}"


def judge_include(path, include, our_folders):
    """The reason `path` may not have `include` ("folder/file.h" or <Header>
    with its quotes or brackets), or None when it may."""
    target = include[1:-1]
    if include.startswith("<"):
        return judge_qt(path) if target.startswith("Q") else None
    return judge(path, target, our_folders)


# Verdicts the rules must give, so that the check itself cannot go blind:
# (including file, include, allowed).
SELF_CHECK = [
    ("engine/qdb_ph.cpp", '"base/le_bytes.h"', True),
    ("engine/qdb_ph.cpp", '"query/scanner.h"', False),
    ("query/scanner.cpp", '"tvdata/tv_base.h"', False),
    ("query/tests/sql_tv_test.cpp", '"tvdata/tv_base.h"', True),
    ("updates/lzhuf.cpp", '"tvdata/tv_base.h"', False),
    ("updates/update_thread.cpp", '"tvdata/tv_base.h"', True),
    ("updates/client/channel_choice.cpp", '"updates/update_session.h"', True),
    ("updates/update_session.cpp", '"updates/client/http_client.h"', False),
    ("updates/client/http_client.cpp", "<QString>", False),
    ("xmltv/xmltv_import.cpp", '"updates/update_session.h"', True),
    ("xmltv/xmltv_import.cpp", '"shell/logic/reminders.h"', False),
    ("updates/update_thread.cpp", '"xmltv/xmltv_convert.h"', False),
    ("shell/logic/reminders.cpp", '"app/tv_app.h"', False),
    ("tvdata/tests/tv_base_test.cpp", '"engine/tests/test_util.h"', True),
    ("tvdata/weeks.cpp", '"engine/tests/test_util.h"', False),
    ("updates/tests/records_test.cpp", '"query/tests/oql_test_util.h"', False),
    ("bench/query_bench.cpp", '"tools/zltdb/open_db.h"', False),
    ("tools/zltdb/cmd_download.cpp", '"tools/zlt_serve/served_folder.h"', True),
    ("tvdata/weeks.cpp", "<QString>", False),
    ("tools/zltdb/main.cpp", "<QString>", False),
    ("shell/ui/main_window.cpp", "<QString>", True),
    ("plugins/plugin_data.cpp", '"shell/logic/reminder_owner.h"', True),
    ("plugins/plugin_data.cpp", "<QString>", False),
    ("plugins/plugin_data.cpp", '"app/app_core.h"', False),
    ("plugins/ui/lib_mgr.cpp", '"plugins/plugin_library.h"', True),
    ("plugins/ui/lib_mgr.cpp", '"shell/ui/main_window.h"', False),
    ("plugins/reminders/reminders_plugin.cpp", '"plugins/plugin_data.h"', False),
    ("lang_editor/editor_modal.cpp", '"qt_support/modal.h"', True),
    ("lang_editor/editor_modal.cpp", '"shell/ui/modal.h"', False),
    ("qt_support/modal.cpp", '"shell/ui/hint_class.h"', False),
    ("shell/logic/reminders.cpp", '"plugins/plugin_data.h"', False),
]


def check_table():
    """The table names only units it defines, and judges the self-check
    cases as they say."""
    problems = []
    for unit in LAYERS:
        for used in unit.uses + unit.test_uses:
            if used not in UNITS:
                problems.append(f"layer table: {unit.name} uses unknown unit {used}")
    ours = {p.split("/")[0] for unit in LAYERS for p in unit.paths}
    for path, include, allowed in SELF_CHECK:
        if (judge_include(path, include, ours) is None) != allowed:
            verdict = "allowed" if allowed else "refused"
            problems.append(f"layer table: {path} including {include} should be {verdict}")
    return problems


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".")
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check_tree(root):
    our_folders = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    our_folders |= {p.split("/")[0] for unit in LAYERS for p in unit.paths}
    violations, count = [], 0
    for path in source_files(root):
        count += 1
        if unit_of(path) is None:
            violations.append(f"{path}: (folder not in the layer table)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                include = m.group(1)
                reason = judge_include(path, include, our_folders)
                if reason:
                    violations.append(f"{path}:{number}: #include {include} ({reason})")
    return violations, count


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check_table()
    violations, count = check_tree(root)
    for line in problems + violations:
        print(line)
    if problems or violations:
        print(f"layer check: {len(problems) + len(violations)} violation(s) in {count} files")
        return 1
    print(f"layer check: {count} files, every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
