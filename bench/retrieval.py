#!/usr/bin/env python3
"""Retrieval on real code: natural-language tasks with known answers, asked of `zarn-core capsule` and of a
plain BM25 over whole files in the same run.

  retrieval.py tasks LANGUAGE SOURCE_DIR COPY_DIR TASKS_JSON COUNT SEED
      Picks COUNT documented functions of SOURCE_DIR with a fixed seed, writes a copy of the tree to
      COPY_DIR with those docs removed, and the tasks (the doc's first sentence, the function's file) to
      TASKS_JSON. Docs that name the function or its file are skipped, so that no task gives its answer away,
      and so are sentences that a doc in another file says too, as they have no single answer.
  retrieval.py score LANGUAGE ZARN COPY_DIR TASKS_JSON MISSES_TXT
      Asks every task of the capsule (embedded, three at a time) and of BM25, and prints one table row:
      hit@1 and hit@5 of each, a hit being the answer file among the first N distinct files in order; then
      the first 20 tasks of `run_pipeline` at 10000 tokens: how many came back truncated, and the least
      share of the budget a truncated answer filled.
"""
import ast
import concurrent.futures
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
from collections import Counter

EXTENSIONS = {"python": (".py",), "go": (".go",), "javascript": (".js",), "typescript": (".ts",)}
SKIPPED_PARTS = {"testdata", "vendor", "tests", "test", "__tests__", "spec", "dist", "node_modules"}
MIN_WORDS = 4


def is_test_path(path):
    name = os.path.basename(path)
    return (name.startswith("test_") or name.endswith("_test.go") or ".test." in name or ".spec." in name
            or bool(SKIPPED_PARTS.intersection(path.split(os.sep)[:-1])))


def first_sentence(text):
    text = " ".join(text.split())
    match = re.match(r"(.+?[.!?])(\s|$)", text)
    return (match.group(1) if match else text).strip()


def names_answer(task, name, path):
    words = {w.lower() for w in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", task)}
    stem = os.path.splitext(os.path.basename(path))[0].lower()
    short = name.split(".")[-1].lower()
    return short in words or stem in words or any(short == w.strip("_") for w in words)


# Each finder yields (name, first doc line, last doc line, doc text, replacement lines) for one file's text.
def python_docs(text):
    try:
        tree = ast.parse(text)
    except (SyntaxError, ValueError):
        return
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) and node.body:
            first = node.body[0]
            if (isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant)
                    and isinstance(first.value.value, str)):
                indent = " " * first.col_offset
                yield node.name, first.lineno, first.end_lineno, first.value.value, [indent + "pass"]


GO_FUNC = re.compile(r"^func (\([^)]*\) )?([A-Za-z_][A-Za-z0-9_]*)")
JS_FUNC = re.compile(r"^\s*(export\s+)?(default\s+)?(async\s+)?function\*?\s+([A-Za-z_$][\w$]*)"
                     r"|^\s*([A-Za-z_$][\w$.]*)\s*=\s*(async\s+)?function\b"
                     r"|^\s*(export\s+)?(const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*(async\s+)?(function\b|\()"
                     r"|^\s*(public\s+|private\s+|protected\s+|static\s+|async\s+)*([A-Za-z_$][\w$]*)\s*[<(]")
JS_KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "function", "super", "new", "typeof"}


def go_docs(text):
    lines = text.split("\n")
    for index, line in enumerate(lines):
        match = GO_FUNC.match(line)
        if not match:
            continue
        start = index
        while start > 0 and lines[start - 1].startswith("//") and not lines[start - 1].startswith("//go:"):
            start -= 1
        if start == index:
            continue
        doc = " ".join(l[2:].strip() for l in lines[start:index])
        name = match.group(2)
        # Go docs open with the function's name by convention: the task is what follows it.
        doc = re.sub(r"^(A |An |The )?" + re.escape(name) + r"\b\s*", "", doc)
        yield name, start + 1, index, doc, []


def js_docs(text):
    lines = text.split("\n")
    for index, line in enumerate(lines):
        if not line.strip().endswith("*/") or index + 1 >= len(lines):
            continue
        start = index
        while start >= 0 and "/**" not in lines[start]:
            if "/*" in lines[start] and "/**" not in lines[start]:
                start = -1
                break
            start -= 1
        if start < 0:
            continue
        following = index + 1
        while following < len(lines) and (not lines[following].strip() or lines[following].strip().startswith("@")):
            following += 1  # blank lines and decorators
        if following >= len(lines):
            continue
        match = JS_FUNC.match(lines[following])
        if not match:
            continue
        name = next(g for g in (match.group(4), match.group(5), match.group(9), match.group(13)) if g)
        if name in JS_KEYWORDS:
            continue
        body = []
        for l in lines[start:index + 1]:
            l = l.strip().removeprefix("/**").removesuffix("*/").strip().removeprefix("*").strip()
            if l.startswith("@"):
                break
            body.append(l)
        yield name, start + 1, index + 1, " ".join(body), []


FINDERS = {"python": python_docs, "go": go_docs, "javascript": js_docs, "typescript": js_docs}


def source_files(root, language):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.endswith(EXTENSIONS[language]) and not name.endswith(".d.ts"):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root)


def make_tasks(language, source, copy, tasks_json, count, seed):
    candidates = []
    files_saying = {}  # every doc's first sentence, test code's too: the files whose docs say it
    for rel in source_files(source, language):
        try:
            text = open(os.path.join(source, rel), encoding="utf-8").read()
        except (UnicodeDecodeError, OSError):
            continue
        for name, first, last, doc, replacement in FINDERS[language](text):
            task = first_sentence(doc)
            files_saying.setdefault(task.lower(), set()).add(rel)
            if (is_test_path(rel) or len(task.split()) < MIN_WORDS or names_answer(task, name, rel)
                    or "http" in task):
                continue
            candidates.append({"task": task, "file": rel, "name": name, "first": first, "last": last,
                               "replacement": replacement})
    # A sentence that another file's doc says too has no single answer, and that file keeps saying it.
    candidates = [c for c in candidates if len(files_saying[c["task"].lower()]) == 1]
    random.Random(seed).shuffle(candidates)
    chosen, seen_tasks = [], set()
    for candidate in candidates:
        if candidate["task"].lower() in seen_tasks:
            continue  # the same sentence on two functions has no single answer
        seen_tasks.add(candidate["task"].lower())
        chosen.append(candidate)
        if len(chosen) == count:
            break
    if os.path.exists(copy):
        shutil.rmtree(copy)
    shutil.copytree(source, copy, symlinks=False)
    by_file = {}
    for task in chosen:
        by_file.setdefault(task["file"], []).append(task)
    for rel, tasks in by_file.items():
        path = os.path.join(copy, rel)
        lines = open(path, encoding="utf-8").read().split("\n")
        for task in sorted(tasks, key=lambda t: -t["first"]):
            lines[task["first"] - 1:task["last"]] = task["replacement"]
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines))
    json.dump([{"task": t["task"], "file": t["file"], "name": t["name"]} for t in chosen],
              open(tasks_json, "w"), indent=1)
    print(f"{language}: {len(chosen)} tasks of {len(candidates)} documented functions", file=sys.stderr)


WORD = re.compile(r"[A-Za-z][A-Za-z0-9]*")
PARTS = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+")
STOP = set("a an the of to in on for and or is are be by with as at it its this that from into when if not "
           "returns return whether which".split())


def words(text):
    out = []
    for word in WORD.findall(text):
        out.append(word.lower())
        parts = PARTS.findall(word)
        if len(parts) > 1:
            out.extend(p.lower() for p in parts)
    return [w for w in out if w not in STOP]


class Bm25:
    def __init__(self, root, language, k1=1.2, b=0.75):
        self.k1, self.b = k1, b
        self.docs = {}
        for rel in source_files(root, language):
            try:
                self.docs[rel] = Counter(words(open(os.path.join(root, rel), encoding="utf-8").read()))
            except (UnicodeDecodeError, OSError):
                pass
        self.lengths = {rel: sum(c.values()) for rel, c in self.docs.items()}
        self.average = sum(self.lengths.values()) / max(1, len(self.lengths))
        self.df = Counter(term for counts in self.docs.values() for term in counts)

    def rank(self, query, n=5):
        terms = set(words(query))
        total = len(self.docs)
        scores = {}
        for rel, counts in self.docs.items():
            score = 0.0
            for term in terms:
                tf = counts.get(term, 0)
                if tf:
                    idf = math.log(1 + (total - self.df[term] + 0.5) / (self.df[term] + 0.5))
                    norm = tf + self.k1 * (1 - self.b + self.b * self.lengths[rel] / self.average)
                    score += idf * tf * (self.k1 + 1) / norm
            if score > 0:
                scores[rel] = score
        return sorted(scores, key=lambda rel: (-scores[rel], rel))[:n]


def capsule_files(zarn, root, task):
    run = subprocess.run([zarn, "capsule", task, "--format", "json"], cwd=root, capture_output=True,
                         text=True, timeout=120)
    if run.returncode != 0:
        return [], None
    capsule = json.loads(run.stdout)
    files = []
    for item in capsule["pivots"] + capsule["supporting"]:
        if item["file_path"] not in files:
            files.append(item["file_path"])
    return files, capsule["token_budget"]


PIPELINE_TASKS = 20
PIPELINE_BUDGET = 10000


def pipeline_fill(zarn, root, tasks):
    """Of the first tasks asked of `run_pipeline` at a budget of 10000 tokens: how many answers came back
    truncated, and the least share of the budget a truncated one used."""
    server = subprocess.Popen([zarn, "mcp"], cwd=root, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, bufsize=1)
    calls = [{"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {}}]
    for number, task in enumerate(tasks[:PIPELINE_TASKS], 1):
        calls.append({"jsonrpc": "2.0", "id": number, "method": "tools/call",
                      "params": {"name": "run_pipeline",
                                 "arguments": {"task": task["task"], "max_tokens": PIPELINE_BUDGET}}})
    truncated, fills = 0, []
    for call in calls:
        server.stdin.write(json.dumps(call) + "\n")
        server.stdin.flush()
        reply = json.loads(server.stdout.readline())
        if call["id"] == 0 or "result" not in reply:
            continue
        text = "".join(part.get("text", "") for part in reply["result"].get("content", []))
        if "TRUNCATED" in text:
            truncated += 1
            fills.append(len(text.encode()) / 4 / PIPELINE_BUDGET)
    server.stdin.close()
    server.wait()
    return truncated, min(fills, default=None)


def score(language, zarn, root, tasks_json, misses_txt):
    tasks = json.load(open(tasks_json))
    bm25 = Bm25(root, language)
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        answers = list(pool.map(lambda t: capsule_files(zarn, root, t["task"]), tasks))
    hits = Counter()
    empty = 0
    used = []
    with open(misses_txt, "w") as misses:
        for task, (files, budget) in zip(tasks, answers):
            ranked = bm25.rank(task["task"])
            empty += not files
            if budget:
                used.append(budget["used"] / max(1, budget["total"]))
            for n in (1, 5):
                hits[f"ours@{n}"] += task["file"] in files[:n]
                hits[f"bm25@{n}"] += task["file"] in ranked[:n]
            if task["file"] not in files[:1]:
                misses.write(f"{task['task']}\n  answer {task['file']} ({task['name']})\n"
                             f"  ours   {files[:5]}\n  bm25   {ranked[:5]}\n")
    total = max(1, len(tasks))
    used_pct = 100 * sum(used) / max(1, len(used))
    truncated, least = pipeline_fill(zarn, root, tasks)
    least_text = "-" if least is None else f"{100 * least:.0f}%"
    print(f"{language:<11} {len(tasks):>5} {hits['ours@1'] / total:>7.2f} {hits['ours@5'] / total:>7.2f} "
          f"{hits['bm25@1'] / total:>7.2f} {hits['bm25@5'] / total:>7.2f} {empty:>5} {used_pct:>6.0f}% "
          f"{truncated:>4}/{min(PIPELINE_TASKS, len(tasks))} {least_text:>6}")


if __name__ == "__main__":
    if sys.argv[1] == "tasks":
        make_tasks(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]), int(sys.argv[7]))
    else:
        score(*sys.argv[2:7])
