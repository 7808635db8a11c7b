"""Writes a 200-line crash log made of real frames of an index, as an agent would paste one: a Python
traceback for a Python tree, a goroutine dump for a Go tree. Frames are every n-th function by fqn, so the
log is the same on every run.

    python3 make_log.py INDEX_DB LANGUAGE > log.txt
"""
import sqlite3
import sys

FRAMES = 99  # two lines each, with the header and the error line: 200 lines

db = sqlite3.connect(sys.argv[1])
language = sys.argv[2]
rows = db.execute(
    "SELECT name, fqn, file_path, start_line FROM nodes WHERE type IN ('function', 'method') "
    "AND language = ? ORDER BY fqn", (language,)).fetchall()
step = max(1, len(rows) // FRAMES)
frames = rows[::step][:FRAMES]

if language == "go":
    print("panic: runtime error: invalid memory address or nil pointer dereference")
    for name, fqn, path, line in frames:
        package = path.rsplit("/", 1)[0] if "/" in path else "main"
        print(f"{package}.{name}(0xc000{line:06x}, 0x{line * 7:x})")
        print(f"\t/usr/local/go/src/{path}:{line + 3} +0x{line * 13 % 4096:x}")
    print("exit status 2")
else:
    print("Traceback (most recent call last):")
    for name, fqn, path, line in frames:
        print(f'  File "/srv/app/{path}", line {line + 3}, in {name}')
        print(f"    result = {name}(*args, **kwargs)")
    print("AttributeError: 'NoneType' object has no attribute 'resolve'")
