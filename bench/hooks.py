#!/usr/bin/env python3
"""Times the agent hooks on an indexed repository beside `git --version`.

    bench/hooks.py ZARN_CORE REPO FILE SYMBOL

REPO holds an index; FILE is a large indexed source file in it (relative), SYMBOL a name defined in it. Each
row is the median and the slowest of RUNS runs, each a fresh process fed its payload on standard input, run
from REPO as an agent host runs it. A hook with nothing to say should end within twice `git --version`, with
or without a daemon; one that answers from the index within 50 ms. Starts the repository's daemon for the
second half and stops it again.
"""

import json
import statistics
import subprocess
import sys
import time
import uuid

RUNS = 21


def timed(argv, payload, cwd):
    start = time.perf_counter()
    done = subprocess.run(argv, input=payload.encode(), cwd=cwd, capture_output=True)
    elapsed = (time.perf_counter() - start) * 1000
    return elapsed, done.stdout


def row(label, argv, payloads, cwd, baseline=None, expect_answer=None):
    times, answered = [], 0
    for i in range(RUNS):
        elapsed, out = timed(argv, payloads(i), cwd)
        times.append(elapsed)
        answered += bool(out.strip())
    median = statistics.median(times)
    ratio = f"{median / baseline:5.1f}x git" if baseline else ""
    note = ""
    if expect_answer is not None and (answered > 0) != expect_answer:
        note = f"  (answered {answered} of {RUNS})"
    print(f"{label:<52} {median:7.1f} ms {max(times):7.1f} ms  {ratio}{note}", flush=True)
    return median


def bash(command, session="bench"):
    return json.dumps({"tool_name": "Bash", "tool_input": {"command": command}, "session_id": session})


def main():
    zarn, repo, big_file, symbol = sys.argv[1:5]
    fresh = lambda: uuid.uuid4().hex  # a new session answers again
    print(f"{'hook':<52} {'median':>10} {'slowest':>10}")
    git = row("git --version", ["git", "--version"], lambda i: "", repo)

    silent = [
        ("prompt-hint, blank prompt", ["prompt-hint"], lambda i: json.dumps({"prompt": " ", "session_id": "b"})),
        ("session-context, startup", ["session-context"], lambda i: json.dumps({"source": "startup"})),
        ("search-hook, ls -la", ["search-hook"], lambda i: bash("ls -la")),
        ("search-hint, ls -la", ["search-hint"], lambda i: bash("ls -la")),
        ("read-hint, a partial read", ["read-hint"],
         lambda i: json.dumps({"tool_name": "Read", "tool_input": {"file_path": big_file, "offset": 1, "limit": 20},
                               "session_id": "b"})),
        ("bash-cap, make build", ["bash-cap"], lambda i: bash("make build")),
        ("edit-hint, a Read", ["edit-hint"], lambda i: json.dumps({"tool_name": "Read", "tool_input": {}})),
        ("stop-gate, stop_hook_active", ["stop-gate"], lambda i: json.dumps({"stop_hook_active": True})),
    ]
    answering = [
        (f"search-hook, grep -rn {symbol} .", ["search-hook"], lambda i: bash(f"grep -rn {symbol} .")),
        (f"search-hint, grep -rn {symbol} .", ["search-hint"],
         lambda i: json.dumps({"tool_name": "Bash", "tool_input": {"command": f"grep -rn {symbol} ."},
                               "tool_response": {"stdout": ""}, "session_id": fresh()})),
        (f"read-hint, all of {big_file}", ["read-hint"],
         lambda i: json.dumps({"tool_name": "Read", "tool_input": {"file_path": big_file}, "session_id": fresh()})),
        (f"bash-cap, cat {big_file}", ["bash-cap"], lambda i: bash(f"cat {big_file}", fresh())),
    ]

    for daemon in (False, True):
        if daemon:
            subprocess.run([zarn, "daemon-cmd", "start"], cwd=repo, capture_output=True, check=True)
        try:
            print(f"# {'with' if daemon else 'without'} a daemon")
            for label, args, payloads in silent:
                row(label, [zarn, *args], payloads, repo, git, expect_answer=False)
            for label, args, payloads in answering:
                row(label, [zarn, *args], payloads, repo, expect_answer=True)
            if daemon:
                row(f"edit-hint, Edit {big_file}", [zarn, "edit-hint"],
                    lambda i: json.dumps({"tool_name": "Edit", "tool_input": {"file_path": big_file},
                                          "session_id": fresh()}), repo, expect_answer=True)
                row("prompt-hint, a question", [zarn, "prompt-hint"],
                    lambda i: json.dumps({"prompt": f"How does {symbol} work?", "session_id": fresh()}), repo)
                row("session-context, compact", [zarn, "session-context"],
                    lambda i: json.dumps({"source": "compact"}), repo, expect_answer=True)
        finally:
            if daemon:
                subprocess.run([zarn, "daemon-cmd", "stop"], cwd=repo, capture_output=True)


if __name__ == "__main__":
    main()
