#!/usr/bin/env python3
"""Checks an index's CALLS edges against the source: no symbol may have more callers than there are call
sites of its name (the name followed by "(") in the repository's files of its file's language. Prints
the targets with the most callers and every symbol over the limit; exits 1 when there is one.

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


def call_sites(repo):
    counts = collections.defaultdict(collections.Counter)  # by extension
    pattern = re.compile(rb"(?<!\w)([A-Za-z_]\w*)\s*\(")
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
        "SELECT t.fqn, t.name, COUNT(DISTINCT e.source_id || ':' || IFNULL(e.call_site_line, '')) "
        "FROM edges e JOIN nodes t ON t.id = e.target_id WHERE e.type = 'CALLS' GROUP BY t.id").fetchall()
    total = db.execute("SELECT COUNT(*) FROM edges WHERE type = 'CALLS'").fetchone()[0]
    found = call_sites(args.repo)
    rows = [(fqn, name, callers, found[family(fqn.split("::")[0])][name])
            for fqn, name, callers in rows]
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
