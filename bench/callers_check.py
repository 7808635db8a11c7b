#!/usr/bin/env python3
"""Checks an index's CALLS edges against the source: no symbol may have more callers than there are call
sites of its name (the name followed by "(") in the repository's files of its file's language. A Python
property is called where it is read or set, so its sites are the attribute uses of its name (".name").
Prints the targets with the most callers and every symbol over the limit; exits 1 when there is one.

    bench/callers_check.py REPO [--top 10]
"""
import argparse
import collections
import os
import re
import sqlite3
import sys


# Extensions whose files call each other's functions by name.
FAMILIES = {".h": ".c", ".cc": ".c", ".cpp": ".c", ".hpp": ".c", ".cxx": ".c", ".hh": ".c", ".m": ".c",
            ".mjs": ".js", ".cjs": ".js", ".jsx": ".js", ".ts": ".js", ".tsx": ".js"}


def family(path):
    ext = os.path.splitext(path)[1]
    return FAMILIES.get(ext, ext)


# A decorator that makes the function below it a property's getter, setter or deleter.
PROPERTY = re.compile(r"^\s*@(?:\w+\.)*(?:property|cached_property|setter|getter|deleter)\b")


def is_property(repo, fqn, start_line):
    path = os.path.join(repo, fqn.split("::")[0])
    if not path.endswith(".py") or not start_line:
        return False
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
    except OSError:
        return False
    at = start_line - 2  # the line above the definition
    while 0 <= at < len(lines) and lines[at].lstrip().startswith("@"):
        if PROPERTY.match(lines[at]):
            return True
        at -= 1
    return False


def aliases(repo, name):
    """The names that imports give `name` (`import name as alias`, `{name as alias}`)."""
    found = set()
    pattern = re.compile(rb"(?<![\w.])" + re.escape(name.encode()) + rb"\s+as\s+(\w+)")
    for folder, dirs, files in os.walk(repo):
        dirs[:] = [d for d in dirs if d not in (".git", ".zarn")]
        for file in files:
            path = os.path.join(folder, file)
            if not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                found.update(m.group(1).decode("utf-8", "replace") for m in pattern.finditer(f.read()))
    found.discard(name)
    return found


def call_sites(repo, pattern=rb"(?<!\w)([A-Za-z_]\w*)\s*\("):
    counts = collections.defaultdict(collections.Counter)  # by extension
    pattern = re.compile(pattern)
    for folder, dirs, files in os.walk(repo):
        dirs[:] = [d for d in dirs if d not in (".git", ".zarn")]
        for name in files:
            ext = family(name)
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue  # a dangling link
            with open(path, "rb") as f:
                for m in pattern.finditer(f.read()):
                    counts[ext][m.group(1).decode("utf-8", "replace")] += 1
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("repo")
    parser.add_argument("--top", type=int, default=10)
    args = parser.parse_args()
    db = sqlite3.connect(os.path.join(args.repo, ".zarn", "index.db"))
    rows = db.execute(
        "SELECT t.fqn, t.name, COUNT(DISTINCT e.source_id || ':' || IFNULL(e.call_site_line, '')), "
        "t.start_line "
        "FROM edges e JOIN nodes t ON t.id = e.target_id WHERE e.type = 'CALLS' GROUP BY t.id").fetchall()
    total = db.execute("SELECT COUNT(*) FROM edges WHERE type = 'CALLS'").fetchone()[0]
    found = call_sites(args.repo)
    uses = None  # attribute uses, read only when some target is a property
    checked = []
    for fqn, name, callers, start_line in rows:
        sites = found[family(fqn.split("::")[0])][name]
        if callers > sites and is_property(args.repo, fqn, start_line):
            if uses is None:
                uses = call_sites(args.repo, rb"\.([A-Za-z_]\w*)\b")
            sites = uses[family(fqn.split("::")[0])][name]
        if callers > sites:
            # Calls through aliases the imports give it (`gettext as _`).
            sites += sum(found[family(fqn.split("::")[0])][alias] for alias in aliases(args.repo, name))
        checked.append((fqn, name, callers, sites))
    rows = checked
    print(f"CALLS edges: {total}")
    print("most called:")
    for fqn, name, callers, sites in sorted(rows, key=lambda r: -r[2])[: args.top]:
        print(f"  {callers:7d}  {fqn}  (call sites of the name: {sites})")
    over = [(fqn, callers, sites) for fqn, name, callers, sites in rows if callers > sites]
    print(f"symbols with more callers than call sites: {len(over)}")
    for fqn, callers, count in sorted(over, key=lambda r: r[2] - r[1])[:20]:
        print(f"  {fqn}: {callers} callers, {count} call sites")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
