#!/usr/bin/env python3
"""Times the daemon on an indexed repository, as an agent meets it: how soon a saved file's new symbol is
served over the daemon's socket, how soon a restart with nothing changed is healthy, and what the idle
daemon holds in memory and processor time.

    bench/daemon.py ZARN_CORE REPO_ROOT

Leaves the repository's files as it found them and stops the daemon it started.
"""
import json
import os
import socket
import subprocess
import sys
import time

IDLE_SECONDS = 10


def zarn(core, repo, *args):
    return subprocess.run([core, *args], cwd=repo, capture_output=True, text=True)


def call(endpoint, tool, params):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        s.connect(endpoint)
        s.sendall((json.dumps({"tool": tool, "params": params}) + "\n").encode())
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    return json.loads(data)


def wait_for(predicate, limit):
    start = time.monotonic()
    while time.monotonic() - start < limit:
        if predicate():
            return time.monotonic() - start
        time.sleep(0.005)
    return None


def start(core, repo):
    zarn(core, repo, "daemon-cmd", "start")
    marker = os.path.join(repo, ".zarn", "healthy")
    wait_for(lambda: os.path.exists(marker), 600)
    with open(os.path.join(repo, ".zarn", "daemon.pipe")) as f:
        return f.read().strip()


def main():
    core, repo = sys.argv[1], os.path.abspath(sys.argv[2])
    zarn(core, repo, "daemon-cmd", "stop")
    endpoint = start(core, repo)
    target = os.path.join(repo, "zarn_bench_probe.py")
    try:
        start_time = time.monotonic()
        with open(target, "w") as f:
            f.write("def zarn_bench_fresh_symbol():\n    return 1\n")

        def served():
            reply = call(endpoint, "get_file_symbols", {"path": "zarn_bench_probe.py"})
            return "zarn_bench_fresh_symbol" in json.dumps(reply)
        found = wait_for(served, 30)
        seen = f"{(time.monotonic() - start_time) * 1000:.0f} ms" if found is not None else "not within 30 s"
        print(f"{'daemon: new symbol served':34} {seen} (bar 100 ms)")
    finally:
        os.remove(target)
    # The removal is synced, and the derived refresh that the two syncs ask for (2 s after them, a few
    # seconds long) has run, before the restart: one left pending runs at the next start, inside the idle
    # measurement.
    time.sleep(10)

    zarn(core, repo, "daemon-cmd", "stop")
    began = time.monotonic()
    start(core, repo)
    print(f"{'daemon: restart to healthy':34} {(time.monotonic() - began) * 1000:.0f} ms (bar 300 ms)")

    with open(os.path.join(repo, ".zarn", "daemon.pid")) as f:
        pid = int(f.read().strip())
    ticks = os.sysconf("SC_CLK_TCK")

    def cpu():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks
    before = cpu()
    time.sleep(IDLE_SECONDS)
    used = cpu() - before
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    print(f"{'daemon: idle':34} {rss // 1024} MB, {used / IDLE_SECONDS * 100:.2f}% of a core")
    zarn(core, repo, "daemon-cmd", "stop")


if __name__ == "__main__":
    main()
