#!/usr/bin/env python3
"""The daemon's memory over a working day in small: its size idle, under concurrent agents, and after them.

    bench/daemon_load.py ZARN_CORE REPO_ROOT [CLIENTS] [SECONDS]

Starts the repository's daemon, lets CLIENTS threads (8) send a mix of tool calls for SECONDS (180), and
prints the resident size before, at the peak of and after the load. Stops the daemon it started.
"""
import json
import os
import random
import socket
import subprocess
import sys
import threading
import time

AFTER_LOAD = (10, 45, 90)  # seconds after the last call at which the size is read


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


def workload(repo):
    """Tool calls over the repository's own files and names."""
    files = subprocess.run(["git", "ls-files", "*.go", "*.py"], cwd=repo, capture_output=True,
                           text=True).stdout.split()
    words = ["parse", "read file", "http server", "error handling", "buffer", "encode json", "token",
             "scheduler", "lock", "sort slice", "context cancel", "write header"]
    def one(rng):
        path = rng.choice(files)
        word = rng.choice(words)
        return rng.choice([
            ("get_context_capsule", {"query": word}),
            ("run_pipeline", {"query": word}),
            ("get_file_symbols", {"path": path}),
            ("get_skeleton", {"files": [path]}),
            ("get_impact_graph", {"symbol_fqn": word.split()[0]}),
            ("search_logic_flow", {"start": word.split()[0], "end": "main"}),
        ])
    return one


def main():
    core, repo = sys.argv[1], os.path.abspath(sys.argv[2])
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 180
    endpoint, pid = start(core, repo)
    time.sleep(10)
    started = rss_mb(pid)
    print(f"idle after start: {detail(pid)}")
    one = workload(repo)
    stop_at = time.monotonic() + seconds
    counts = [0] * clients
    peak = [0]

    def client(i):
        rng = random.Random(i)
        while time.monotonic() < stop_at:
            tool, params = one(rng)
            try:
                call(endpoint, tool, params, f"agent-{i}-{counts[i] // 50}")
            except Exception:
                pass
            counts[i] += 1

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    while any(t.is_alive() for t in threads):
        peak[0] = max(peak[0], rss_mb(pid))
        time.sleep(1)
    print(f"under {clients} clients for {seconds:.0f} s: {sum(counts)} calls, peak {peak[0]} MB, "
          f"at the end {rss_mb(pid)} MB")
    waited = 0
    for mark in AFTER_LOAD:
        time.sleep(mark - waited)
        waited = mark
        print(f"{mark} s after the load: {detail(pid)}, {rss_mb(pid) / max(started, 1):.2f}x the size after start")
    zarn(core, repo, "daemon-cmd", "stop")


if __name__ == "__main__":
    main()
