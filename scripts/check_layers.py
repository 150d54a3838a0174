#!/usr/bin/env python3
"""Checks that the code's layers point down only.

Every `#include "dir/..."` in src/, app/ and tools/ must name a folder at the same level or below the
including file's folder in LAYERS. In src/delivery/ the route families (its subfolders) sit beside each
other above the interface: the interface includes no family, and no family includes another. Below the
widget layer nothing but common/ itself (where the service lives) includes the message box service, and
neither does the send worker: they return what happened, and the window layer decides what to show. Model files (the sources CMake gives to quillon_model, and their
headers) must not include a widget: a header of a file built into quillon_gui, a header of src/widgets/,
or a Qt Widgets header. Prints every offending line as file:line and exits 1 when there is one.

Usage: check_layers.py [ROOT] [--qt-widgets-dir DIR]
"""

import os
import re
import sys

# From the bottom up. A folder may include itself and any folder before it; app/ and tools/ sit on top.
LAYERS = [
    "common",     # Windows-1252 text, archive streams, INI files, MD5/Blowfish, string table
    "platform",   # host-system interfaces and their Linux implementations
    "contact",    # the contact record and its mobile number
    "message",    # the SMS record, its splitting, placeholders and counters
    "settings",   # the user's options and stored gateway logins
    "gateway",    # provider model, HTTP engine, gateway protocol, news check
    "delivery",   # the route interface, outcome, capabilities and registry; one subfolder per route family
    "widgets",    # widget foundations: message boxes, choosers, command numbers and menus, icons
    "phonebook",  # phonebook and its files, phonebook page, search, phone import
    "compose",    # compose page and its text tools
    "queue",      # queue and archive store, queue page, send worker, connection control
    "strip",      # app bar window and quick-send strip
    "converter",  # the quillport program
    "shell",      # the application: start-up, profiles, main window, tray, options, login
]
TOP = len(LAYERS)

MESSAGE_BOX = "common/MessageBox.h"
# Files above that line that must not open a box either (paths without extension).
# The store and its disk side report what went wrong; the window layer shows it (StoreReportBoxes).
BOX_FREE = {
    "src/queue/SendWorker",
    "src/queue/SmsQueue",
    "src/queue/ListFileReader",
    "src/queue/ListFileWriter",
    "src/queue/ListFileState",
    "src/queue/ListCheckpoint",
    "src/queue/StoreCheckpoint",
    "src/queue/JournalRecovery",
    "src/queue/JournalSteps",
    "src/queue/StoredLists",
    "src/queue/LoadReport",
    "src/queue/SaveReport",
    "src/queue/ReferenceCompaction",
    "src/queue/WaitingIndex",
    "src/queue/SendJournal",
    "src/queue/SentReferences",
    "src/queue/ArchiveList",
    "src/queue/SmsListFile",
}


def shows_no_box(rel):
    """True for a file that must not include the message box service."""
    parts = rel.split("/")
    if os.path.splitext(rel)[0] in BOX_FREE:
        return True
    if parts[0] != "src" or len(parts) < 3 or parts[1] not in LAYERS or parts[1] == "common":
        return False
    return LAYERS.index(parts[1]) < LAYERS.index("widgets")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = re.compile(r"target_sources\(\s*(quillon_model|quillon_gui)\s+PRIVATE\s+([^)]*)\)", re.S)


def layer_of(rel):
    """The rank of the folder a file belongs to, or None when it is outside the checked trees."""
    parts = rel.split("/")
    if parts[0] == "src" and len(parts) > 2:
        return LAYERS.index(parts[1]) if parts[1] in LAYERS else None
    if parts[0] in ("app", "tools"):
        return TOP
    return None


def delivery_family(rel):
    """The route family (subfolder of src/delivery/) a path is in, "" for the interface, None elsewhere."""
    parts = rel.split("/")
    if len(parts) > 2 and parts[0] == "src" and parts[1] == "delivery":
        return parts[2] if len(parts) > 3 else ""
    return None


def delivery_family_error(rel, target):
    own = delivery_family(rel)
    other = delivery_family("src/" + target)
    if own is None or other is None or own == other or other == "":
        return None
    if own == "":
        return 'the route interface includes "%s" of the family %s/' % (target, other)
    return 'route family %s/ includes "%s" of the family %s/' % (own, target, other)


def library_files(root):
    """Source paths (relative, without extension) built into the model and the widget libraries."""
    model, gui = set(), set()
    for folder in LAYERS:
        cmake = os.path.join(root, "src", folder, "CMakeLists.txt")
        if not os.path.exists(cmake):
            continue
        with open(cmake, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for target, files in SOURCES.findall(text):
            for name in files.split():
                stem = "src/%s/%s" % (folder, os.path.splitext(name)[0])
                (model if target == "quillon_model" else gui).add(stem)
    return model, gui


def qt_widget_headers(qt_dir):
    if qt_dir and os.path.isdir(qt_dir):
        return set(os.listdir(qt_dir))
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"):
        path = os.path.join(base, "QtWidgets")
        if os.path.isdir(path):
            return set(os.listdir(path))
    return set()


def check(root, qt_dir=None):
    model, gui = library_files(root)
    qt_widgets = qt_widget_headers(qt_dir)
    errors = []
    for top in ("src", "app", "tools"):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                rank = layer_of(rel)
                if rank is None:
                    continue
                is_model = os.path.splitext(rel)[0] in model
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quote, target = m.groups()
                    where = "%s:%d" % (rel, number)
                    if quote == "<":
                        head = target.split("/")[-1]
                        if is_model and (target.startswith("QtWidgets/") or head in qt_widgets):
                            errors.append("%s: model file includes the widget header <%s>" % (where, target))
                        continue
                    if target == MESSAGE_BOX and shows_no_box(rel):
                        errors.append('%s: includes the message box service "%s": the window layer shows '
                                      "what happened" % (where, target))
                        continue
                    folder = target.split("/")[0] if "/" in target else None
                    if folder is None or os.path.exists(os.path.join(os.path.dirname(path), target)):
                        continue  # a file beside it or in a folder of its own
                    if folder not in LAYERS:
                        errors.append('%s: "%s" is in no declared layer' % (where, target))
                        continue
                    family_error = delivery_family_error(rel, target)
                    if family_error:
                        errors.append("%s: %s" % (where, family_error))
                    elif LAYERS.index(folder) > rank:
                        own = LAYERS[rank] if rank < TOP else rel.split("/")[0]
                        errors.append('%s: %s/ includes "%s", which is above it' % (where, own, target))
                    elif is_model:
                        stem = "src/" + os.path.splitext(target)[0]
                        if stem in gui or folder == "widgets":
                            errors.append('%s: model file includes the widget header "%s"' % (where, target))
    return errors


def main(argv):
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    qt_dir = None
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--qt-widgets-dir" and args:
            qt_dir = args.pop(0)
        else:
            root = os.path.abspath(arg)
    errors = check(root, qt_dir)
    for error in errors:
        print(error)
    if errors:
        print("%d include(s) break the layer order: %s" % (len(errors), " < ".join(LAYERS)))
        return 1
    print("layers: every include points down (%s)" % " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
