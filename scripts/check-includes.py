#!/bin/sh
# Started by a shell (`bash scripts/check-includes.py`, `sh ...`) the next
# line hands the file to Python; Python reads it as a string and goes on.
"exec" "python3" "$0" "$@"
"""Checks the `#include "dir/..."` lines of the tree's sources against the
include rules table (INCLUDE_RULES at the top of the tree).

    check-includes.py [--root DIR] [--rules FILE] [SOURCE...]

Without SOURCEs it checks every tracked (or new, not ignored) source of the
tree. Each include that its folder's row does not allow is printed as
`file:line: text`, with the rule it breaks; the exit status is 1 then, and 2
when the table itself is unusable.
"""
import argparse
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp")
HEADER_SUFFIXES = (".h", ".hpp", ".hh", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class TableError(Exception):
    pass


class Rules:
    def __init__(self):
        self.allow = {}         # folder -> (targets, line number, reason)
        self.never = []         # (folder, targets, line number)
        self.headers_only = []  # folders

    def row_of(self, path):
        """The longest row folder that holds the path, or None."""
        best = None
        for folder in self.allow:
            if path.startswith(folder) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def known_folders(self):
        return {folder.split("/", 1)[0] for folder in self.allow}


def parse_targets(text, where):
    targets = text.split()
    if not targets:
        raise TableError(f"{where}: a row names no target")
    return targets


def read_rules(path):
    rules = Rules()
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise TableError(f"cannot read the include rules {path}: {e.strerror}")
    for number, raw in enumerate(lines, 1):
        body, _, reason = raw.partition("#")
        body = body.strip()
        if not body:
            continue
        where = f"{os.path.basename(path)}:{number}"
        if body.startswith("headers "):
            rules.headers_only.append(body.split(None, 1)[1].strip())
            continue
        head, colon, rest = body.partition(":")
        if not colon:
            raise TableError(f"{where}: expected 'FOLDER: TARGET...', got '{body}'")
        head = head.strip()
        if head.startswith("never "):
            folder = head.split(None, 1)[1].strip()
            rules.never.append((folder, parse_targets(rest, where), number))
            continue
        if not head.endswith("/"):
            raise TableError(f"{where}: the folder '{head}' must end in '/'")
        if head in rules.allow:
            raise TableError(f"{where}: a second row for {head}")
        rules.allow[head] = (parse_targets(rest, where), number, reason.strip())
    check_table(rules, os.path.basename(path))
    return rules


def check_table(rules, name):
    """A row may not allow a folder that a never rule of its folder (or of a
    folder above it) forbids; a single header below such a folder needs its
    reason on the row."""
    problems = []
    for folder, (targets, number, reason) in rules.allow.items():
        for never_folder, forbidden, never_number in rules.never:
            if not folder.startswith(never_folder):
                continue
            for target in targets:
                for f in forbidden:
                    if target == "*" or target.startswith(f):
                        if target.endswith("/") or target == "*":
                            problems.append(f"{name}:{number}: {folder} allows {target}, which the rule "
                                            f"at line {never_number} forbids")
                        elif not reason:
                            problems.append(f"{name}:{number}: {folder} allows {target} below the forbidden "
                                            f"{f} without a reason")
    if problems:
        raise TableError("\n".join(problems))


def allowed(targets, include):
    for target in targets:
        if target == "*":
            return True
        if target.endswith("/") and include.startswith(target):
            return True
        if include == target:
            return True
    return False


def tree_sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard"], check=True,
                             capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        out = []
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = [d for d in dirnames if not d.startswith(".") and not d.startswith("build")]
            out += [os.path.relpath(os.path.join(dirpath, f), root) for f in filenames]
    return sorted(p for p in out if p.endswith(SOURCE_SUFFIXES))


def check_source(rules, root, path, known):
    """Lines describing each broken rule of one source (path relative to root)."""
    folder = rules.row_of(path)
    if folder is None:
        if "/" in path:
            return [f"{path}: no row of the include rules holds this folder; add one"]
        return []
    problems = []
    for hf in rules.headers_only:
        if path.startswith(hf) and not path.endswith(HEADER_SUFFIXES):
            problems.append(f"{path}: {hf} holds headers only")
    targets = rules.allow[folder][0]
    try:
        text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read().splitlines()
    except OSError as e:
        return [f"{path}: cannot read: {e.strerror}"]
    for number, line in enumerate(text, 1):
        m = INCLUDE.match(line)
        if not m or "/" not in m.group(1):
            continue
        include = m.group(1)
        if include.split("/", 1)[0] not in known or allowed(targets, include):
            continue
        problems.append(f"{path}:{number}: {line.strip()}  ({folder} may not include it)")
    return problems


def main():
    parser = argparse.ArgumentParser(description="Checks includes against the include rules table.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--rules")
    parser.add_argument("sources", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    try:
        rules = read_rules(args.rules or os.path.join(root, "INCLUDE_RULES"))
    except TableError as e:
        print(e, file=sys.stderr)
        return 2
    sources = [os.path.relpath(os.path.abspath(s), root) if os.path.isabs(s) else s for s in args.sources]
    sources = sources or tree_sources(root)
    known = rules.known_folders()
    problems = []
    for path in sources:
        problems += check_source(rules, root, path.replace(os.sep, "/"), known)
    for p in problems:
        print(p)
    if problems:
        print(f"include rules: {len(problems)} problem(s) in {len(sources)} sources", file=sys.stderr)
        return 1
    print(f"include rules: {len(sources)} sources hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
