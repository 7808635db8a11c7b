#!/usr/bin/env python3
"""The daemon's memory over a working day in small: its size idle, under concurrent agents, and after them.

    bench/daemon_load.py ZARN_CORE REPO_ROOT [CLIENTS] [SECONDS]
    bench/daemon_load.py ZARN_CORE REPO_ROOT 4 3600 --pace 0.5-2 --edit-every 20 --sample-every 60

Starts the repository's daemon, lets CLIENTS threads (8) send a mix of tool calls for SECONDS (180), and
prints the resident size before, at the peak of and after the load. Stops the daemon it started.

By default every client sends its next call as soon as the last is answered. `--pace MIN-MAX` has each wait
a random MIN to MAX seconds between calls, as an agent does; `--edit-every S` saves an edit into a source
file of the tree about every S seconds (a new function, later taken out again), so the daemon re-indexes as
it answers; `--sample-every S` prints the size while the load runs. Every file it edited is put back.
"""
import argparse
import json
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time

AFTER_LOAD = (10, 45, 90)  # seconds after the last call at which the size is read
# The size after start is read twice: 10 s after the daemon is healthy, and once it has settled (its pools
# close connections idle for 60 s, checked every 30 s), so that the start-up's own catch-up with the tree is
# not counted as its size. Ratios are to the settled size.
SETTLE = (10, 100)


def zarn(core, repo, *args):
    return subprocess.run([core, *args], cwd=repo, capture_output=True, text=True)


def call(endpoint, tool, params, session=None):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(60)
        s.connect(endpoint)
        s.sendall((json.dumps({"tool": tool, "params": params, "session_id": session}) + "\n").encode())
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(1 << 20)
            if not chunk:
                break
            data += chunk
    return json.loads(data)


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith(key + ":"))


def rss_mb(pid):
    return status(pid, "VmRSS") // 1024


def detail(pid):
    return (f"{rss_mb(pid)} MB (heap and stacks {status(pid, 'RssAnon') // 1024} MB, "
            f"{status(pid, 'Threads')} threads)")


def say(line):
    print(line, flush=True)


def start(core, repo):
    zarn(core, repo, "daemon-cmd", "stop")
    zarn(core, repo, "daemon-cmd", "start")
    marker = os.path.join(repo, ".zarn", "healthy")
    deadline = time.monotonic() + 600
    while not os.path.exists(marker) and time.monotonic() < deadline:
        time.sleep(0.1)
    with open(os.path.join(repo, ".zarn", "daemon.pipe")) as f:
        endpoint = f.read().strip()
    with open(os.path.join(repo, ".zarn", "daemon.pid")) as f:
        return endpoint, int(f.read().strip())


def source_files(repo):
    return subprocess.run(["git", "ls-files", "*.go", "*.py"], cwd=repo, capture_output=True,
                          text=True).stdout.split()


def symbols(endpoint, files, rng, count=40):
    """Qualified names of functions in a sample of the files, for the calls that take a symbol."""
    names = []
    for path in rng.sample(files, min(count, len(files))):
        reply = call(endpoint, "get_file_symbols", {"path": path})
        names += [s["fqn"] for s in reply.get("result") or [] if s.get("type") in ("function", "method")][:3]
    return names or ["main"]


def workload(files, names):
    """Tool calls over the repository's own files and names."""
    words = ["parse", "read file", "http server", "error handling", "buffer", "encode json", "token",
             "scheduler", "lock", "sort slice", "context cancel", "write header"]
    def one(rng):
        path = rng.choice(files)
        word = rng.choice(words)
        return rng.choice([
            ("get_context_capsule", {"query": word}),
            ("run_pipeline", {"task": word}),
            ("get_file_symbols", {"path": path}),
            ("get_skeleton", {"files": [path]}),
            ("get_impact_graph", {"symbol_fqn": rng.choice(names)}),
            ("search_logic_flow", {"start": rng.choice(names), "end": rng.choice(names)}),
        ])
    return one


class Editor:
    """Saves edits into the tree as a person would: a function added to a file, taken out on a later save."""

    def __init__(self, repo, files):
        self.repo, self.files, self.saved, self.count = repo, [f for f in files if f.endswith(".go")], {}, 0

    def edit(self, rng):
        if self.saved and (len(self.saved) >= 8 or rng.random() < 0.4):
            path = rng.choice(sorted(self.saved))
            self._write(path, self.saved.pop(path))
            return
        path = rng.choice(self.files)
        with open(os.path.join(self.repo, path), "rb") as f:
            original = self.saved.get(path, f.read())
        self.saved[path] = original
        self.count += 1
        added = f"\n// soakEdit{self.count} was saved while agents asked.\nfunc soakEdit{self.count}() int {{ return {self.count} }}\n"
        self._write(path, original + added.encode())

    def restore(self):
        for path, original in self.saved.items():
            self._write(path, original)
        self.saved.clear()

    def _write(self, path, data):
        with open(os.path.join(self.repo, path), "wb") as f:
            f.write(data)


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("core")
    parser.add_argument("repo")
    parser.add_argument("clients", nargs="?", type=int, default=8)
    parser.add_argument("seconds", nargs="?", type=float, default=180)
    parser.add_argument("--pace", help="MIN-MAX seconds each client waits between calls")
    parser.add_argument("--edit-every", type=float, help="seconds between saved edits, about")
    parser.add_argument("--sample-every", type=float, help="seconds between size readings under the load")
    return parser.parse_args()


def main():
    args = arguments()
    core, repo, clients, seconds = args.core, os.path.abspath(args.repo), args.clients, args.seconds
    pace = tuple(float(x) for x in args.pace.split("-")) if args.pace else None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so that the edited files are put back
    endpoint, pid = start(core, repo)
    time.sleep(SETTLE[0])
    say(f"idle after start: {detail(pid)}")
    time.sleep(SETTLE[1] - SETTLE[0])
    started = rss_mb(pid)
    say(f"settled, {SETTLE[1]} s after start: {detail(pid)}")
    files = source_files(repo)
    one = workload(files, symbols(endpoint, files, random.Random(0)))
    began = time.monotonic()
    stop_at = began + seconds
    counts, failures = [0] * clients, [0] * clients
    peak = [0]

    def client(i):
        rng = random.Random(i)
        while time.monotonic() < stop_at:
            tool, params = one(rng)
            try:
                call(endpoint, tool, params, f"agent-{i}-{counts[i] // 50}")
            except Exception:
                failures[i] += 1
            counts[i] += 1
            if pace:
                time.sleep(min(rng.uniform(*pace), max(0.0, stop_at - time.monotonic())))

    threads = [threading.Thread(target=client, args=(i,), daemon=True) for i in range(clients)]
    for t in threads:
        t.start()
    editor, rng = Editor(repo, files), random.Random(-1)
    next_edit = began + args.edit_every if args.edit_every else None
    next_sample = began + args.sample_every if args.sample_every else None
    try:
        while any(t.is_alive() for t in threads):
            now = time.monotonic()
            peak[0] = max(peak[0], rss_mb(pid))
            if next_edit and now >= next_edit:
                editor.edit(rng)
                next_edit = now + rng.uniform(0.5, 1.5) * args.edit_every
            if next_sample and now >= next_sample:
                say(f"{now - began:.0f} s into the load: {detail(pid)}, {sum(counts)} calls, "
                    f"{editor.count} edits, highest {peak[0]} MB")
                next_sample += args.sample_every
            time.sleep(1)
    finally:
        editor.restore()
    say(f"under {clients} clients for {seconds:.0f} s: {sum(counts)} calls ({sum(failures)} failed), "
        f"{editor.count} edits, peak {peak[0]} MB, at the end {rss_mb(pid)} MB")
    waited = 0
    for mark in AFTER_LOAD:
        time.sleep(mark - waited)
        waited = mark
        say(f"{mark} s after the load: {detail(pid)}, {rss_mb(pid) / max(started, 1):.2f}x the size after start")
    zarn(core, repo, "daemon-cmd", "stop")


if __name__ == "__main__":
    main()
