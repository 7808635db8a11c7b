#!/usr/bin/env python3
"""Times tool calls through `zarn-core mcp` in embedded mode, as an agent makes them: one JSON-RPC line
out, one back, over standard input and output. Each call is made once to warm the caches, then timed.

    bench/mcp_stdio.py ZARN_CORE REPO_ROOT

Prints one row a tool: calls, median and slowest, in milliseconds.
"""
import json
import sqlite3
import statistics
import subprocess
import sys
import time

CALLS = 20


def subjects(repo):
    """The most called symbols and the files that hold them."""
    rows = sqlite3.connect(f"{repo}/.zarn/index.db").execute(
        "SELECT n.name, n.file_path FROM edges e JOIN nodes n ON n.id = e.target_id "
        "WHERE e.type = 'CALLS' AND n.is_test = 0 AND length(n.name) > 3 "
        "GROUP BY n.name ORDER BY COUNT(*) DESC, n.name LIMIT ?", (CALLS,)).fetchall()
    if not rows:
        sys.exit("the index holds no called symbols")
    return rows


def embedded(zarn, repo):
    """`zarn-core mcp` started and initialised in REPO, and a function that sends it one request and returns
    the result (exiting on an error)."""
    server = subprocess.Popen([zarn, "mcp"], cwd=repo, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, bufsize=1)
    ids = iter(range(1, 1 << 62))

    def request(method, params):
        server.stdin.write(json.dumps({"jsonrpc": "2.0", "id": next(ids), "method": method, "params": params}) + "\n")
        server.stdin.flush()
        reply = json.loads(server.stdout.readline())
        if "error" in reply:
            sys.exit(f"{method}: {reply['error']}")
        return reply["result"]

    request("initialize", {})
    return server, request


def main():
    zarn, repo = sys.argv[1:3]
    rows = subjects(repo)
    calls = {
        "run_pipeline": [{"task": f"How does {name} work?"} for name, _ in rows],
        "get_skeleton": [{"files": [path]} for _, path in rows],
        "prompt_hint": [{"prompt": f"Fix the crash in {name} when the input is empty"} for name, _ in rows],
    }
    server, request = embedded(zarn, repo)
    for tool, arguments in calls.items():
        for args in arguments:
            request("tools/call", {"name": tool, "arguments": args})
        millis = []
        failures = 0
        for args in arguments:
            start = time.perf_counter()
            result = request("tools/call", {"name": tool, "arguments": args})
            millis.append((time.perf_counter() - start) * 1000)
            failures += bool(result.get("isError"))
        note = f", {failures} answered with a tool error" if failures else ""
        print(f"{tool + ' (mcp, embedded)':<34} {len(millis)} calls, median {statistics.median(millis):.1f} ms, "
              f"slowest {max(millis):.1f} ms{note}")
    server.stdin.close()
    server.wait()


if __name__ == "__main__":
    main()
