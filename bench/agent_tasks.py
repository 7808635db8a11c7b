#!/usr/bin/env python3
"""Times `run_pipeline` and `get_context_capsule` on natural tasks, as agents send them, beside one grep.

    bench/agent_tasks.py ZARN_CORE REPO_ROOT TASKS_FILE [ANSWERS_DIR]

TASKS_FILE holds one task a line. Each task's baseline is `rg -l -i` of its longest word over the same tree,
run right beside its calls so that both see the same load. Through a warm daemon: every call is made once to
warm the caches, then timed one client at a time, then by 8 clients at once (each its own order of the tasks,
so that the daemon's merging of identical calls in flight rarely applies). Then the same tasks through
embedded `mcp`, with no daemon running. Prints median, 95th percentile and slowest of each, and their ratios
to rg's median or to the single client's median, and the daemon's resident size after the 8 clients.

With ANSWERS_DIR, the single client's answers are written there, one file a call, so that two builds can be
compared byte for byte on the same index (`diff -r`).
"""
import json
import os
import random
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from daemon_load import call, detail, start, zarn  # noqa: E402
from mcp_stdio import embedded  # noqa: E402

# Each tool's task key and its default budget, passed explicitly: a question asked again soon after is taken
# for a follow-up that gets a larger budget, and every call here repeats its task.
TOOLS = (("run_pipeline", "task", 10000), ("get_context_capsule", "query", 8000))
CLIENTS = 8


def longest_word(task):
    return max(re.findall(r"[A-Za-z0-9_]+", task), key=len)


def timed(action):
    began = time.perf_counter()
    result = action()
    return (time.perf_counter() - began) * 1000, result


def grep(repo, word):
    return timed(lambda: subprocess.run(["rg", "-l", "-i", word, "."], cwd=repo, stdout=subprocess.DEVNULL))[0]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def row(label, millis, baseline, of):
    median, p95, slowest = statistics.median(millis), percentile(millis, 0.95), max(millis)
    ratios = f"{median / baseline:.2f}x, {p95 / baseline:.2f}x, {slowest / baseline:.2f}x {of}"
    print(f"{label:44} median {median:7.1f} ms, p95 {p95:7.1f} ms, max {slowest:7.1f} ms  ({ratios})")
    return median


def through_daemon(core, repo, tasks, answers):
    endpoint, pid = start(core, repo)
    try:
        for tool, key, budget in TOOLS:
            for task in tasks:
                call(endpoint, tool, {key: task, "max_tokens": budget})
        grep_ms = []
        single = {tool: [] for tool, _, _ in TOOLS}
        for number, task in enumerate(tasks):
            grep_ms.append(grep(repo, longest_word(task)))
            for tool, key, budget in TOOLS:
                millis, reply = timed(lambda: call(endpoint, tool, {key: task, "max_tokens": budget}))
                single[tool].append(millis)
                if answers:
                    with open(os.path.join(answers, f"{tool}-{number:02}.json"), "w") as f:
                        json.dump(reply, f, sort_keys=True, indent=1)
        rg_median = statistics.median(grep_ms)
        row("rg -l -i, the longest word", grep_ms, rg_median, "rg")
        medians = {tool: row(f"{tool} (daemon, 1 client)", single[tool], rg_median, "rg") for tool, _, _ in TOOLS}

        concurrent = {tool: [] for tool, _, _ in TOOLS}
        lock = threading.Lock()

        def client(i):
            order = [(tool, key, budget, task) for tool, key, budget in TOOLS for task in tasks]
            random.Random(i).shuffle(order)
            for tool, key, budget, task in order:
                millis, _ = timed(lambda: call(endpoint, tool, {key: task, "max_tokens": budget}, f"bench-{i}"))
                with lock:
                    concurrent[tool].append(millis)

        threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for tool, _, _ in TOOLS:
            row(f"{tool} (daemon, {CLIENTS} clients)", concurrent[tool], medians[tool], "1 client")
        print(f"daemon after {CLIENTS} clients: {detail(pid)}")
    finally:
        zarn(core, repo, "daemon-cmd", "stop")
    return rg_median


def through_mcp(core, repo, tasks, rg_median):
    server, request = embedded(core, repo)
    for tool, key, budget in TOOLS:
        def ask(task):
            return request("tools/call", {"name": tool, "arguments": {key: task, "max_tokens": budget}})
        for task in tasks:
            ask(task)
        millis = [timed(lambda: ask(task))[0] for task in tasks]
        row(f"{tool} (mcp, embedded)", millis, rg_median, "rg")
    server.stdin.close()
    server.wait()


def main():
    core, repo, tasks_file = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    answers = sys.argv[4] if len(sys.argv) > 4 else None
    if answers:
        os.makedirs(answers, exist_ok=True)
    with open(tasks_file) as f:
        tasks = [line.strip() for line in f if line.strip()]
    print(f"# {len(tasks)} tasks; ratios are median, p95 and slowest over the baseline's median")
    rg_median = through_daemon(core, repo, tasks, answers)
    through_mcp(core, repo, tasks, rg_median)


if __name__ == "__main__":
    main()
