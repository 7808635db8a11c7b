#!/usr/bin/env bash
# Times a full index of real code beside `ctags -R` on the same tree, in the same run, then the secret
# scan of the same tree, which should take no longer than the index, and the queries on that index: the
# ranked search (median of repeated runs in one process) for a one-line question and for a pasted 200-line
# crash log, `search` and `answer` of the most-called name, `impact` of the function with the most callers,
# `verify` of a ten-file change, `run_pipeline` and `get_context_capsule` on natural tasks for the Go tree
# through a warm daemon, 8 clients and embedded `mcp` (bench/agent_tasks.py), `get_skeleton` and
# `prompt_hint` through embedded `mcp`, and the daemon's refresh, restart and idle cost there, and the agent
# hooks beside `git --version`. Each timed row gives its ratio to the baseline of the same run.
#
#   bench/index.sh [WORK_DIR]
#
# Installs the trees from Debian (the Go 1.19 standard library source and Django), copies each into a fresh
# git repository under WORK_DIR (default: a temporary folder), and prints wall time and peak memory of
# `zarn-core index` and of `ctags -R` for each. Uses the optimised build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps

zarn_install_packages golang-1.19-src python3-django universal-ctags ripgrep time

zarn_install_deps
cmake --preset release >/dev/null
cmake --build --preset release -j "$(zarn_jobs)" --target zarn-core zarn-rank-bench zarn-pipeline-bench >&2
zarn=$PWD/build/zarn-core
rank=$PWD/build/zarn-rank-bench
pipeline_bench=$PWD/build/zarn-pipeline-bench
questions=$PWD/bench/questions

work=${1:-$(mktemp -d)}
mkdir -p "$work"

source bench/tree_repo.sh

# measure LABEL DIR COMMAND...: prints "LABEL seconds peak_MB", then the ratio to the run named by `against`
# ("NAME SECONDS") when it is set; leaves the wall time in `seconds`.
measure() {
  local label=$1 dir=$2
  shift 2
  local out kb ratio=""
  out=$(cd "$dir" && /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1)
  read -r seconds kb <<<"$out"
  if [ -n "${against:-}" ]; then
    ratio=$(awk -v s="$seconds" -v a="$against" 'BEGIN { split(a, f, " "); printf "%.2fx %s", s / (f[2] > 0 ? f[2] : 0.01), f[1] }')
  fi
  printf '%-34s %8.2f s %8d MB  %s\n' "$label" "$seconds" "$((kb / 1024))" "$ratio"
}

# most_called DIR: the fqn and the name, a tab apart, of the node with the most incoming CALLS edges in DIR's
# index.
most_called() {
  python3 - "$1/.zarn/index.db" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT n.fqn, n.name FROM edges e JOIN nodes n ON n.id = e.target_id WHERE e.type = 'CALLS' "
    "GROUP BY e.target_id ORDER BY COUNT(*) DESC, n.fqn LIMIT 1").fetchone()
print("\t".join(row) if row else "\t")
PY
}

# rank LABEL DIR QUESTION_FILE: prints "LABEL median_ms slowest_ms" of the ranked search.
rank() {
  local label=$1 dir=$2 question=$3
  read -r _ median _ _ slowest _ < <("$rank" "$dir/.zarn/index.db" "$question" 15 | head -n 1 | tr -d ',')
  printf '%-34s %8s ms median, %s ms slowest\n' "$label" "$median" "$slowest"
}

# ten_file_change DIR LANGUAGE COMMENT: appends a comment line to the first ten source files of the tree
# in path order, outside tests, as an agent's edit would leave them.
ten_file_change() {
  python3 - "$1/.zarn/index.db" "$2" <<'PY' | while read -r file; do echo "$3 edited" >>"$1/$file"; done
import sqlite3, sys
for (path,) in sqlite3.connect(sys.argv[1]).execute(
        "SELECT DISTINCT file_path FROM nodes WHERE language = ? AND is_test = 0 AND file_path NOT LIKE '%test%' "
        "ORDER BY file_path LIMIT 10", (sys.argv[2],)):
    print(path)
PY
}

printf '%-34s %10s %11s\n' "run" "wall" "peak"
for tree in "go:/usr/share/go-1.19/src:go://" "django:/usr/lib/python3/dist-packages/django:python:#"; do
  IFS=: read -r name source language comment <<<"$tree"
  repo=$(prepare "$name" "$source")
  files=$(git -C "$repo" ls-files | wc -l)
  echo "# $name: $files files, $(du -sh --exclude=.git "$repo" | cut -f1)"
  against="" measure "ctags -R ($name)" "$repo" ctags -R -f /dev/null .
  against="ctags $seconds" measure "zarn-core index ($name)" "$repo" "$zarn" index
  against="index $seconds" measure "zarn-core shield scan ($name)" "$repo" "$zarn" shield scan
  IFS=$'\t' read -r hub hub_name < <(most_called "$repo")
  echo "# $name: most called: $hub"
  against="" measure "zarn-core impact ($name)" "$repo" "$zarn" impact "$hub"
  against="" measure "rg -n, the same name ($name)" "$repo" rg -n -w "$hub_name" .
  rg_seconds=$seconds
  against="rg $rg_seconds" measure "zarn-core search ($name)" "$repo" "$zarn" search "$hub_name"
  against="rg $rg_seconds" measure "zarn-core answer ($name)" "$repo" "$zarn" answer "$hub_name"
  python3 bench/questions/make_log.py "$repo/.zarn/index.db" "$language" >"$work/$name.log"
  rank "ranked search, 1 line ($name)" "$repo" "$questions/$name.txt"
  rank "ranked search, log ($name)" "$repo" "$work/$name.log"
  ten_file_change "$repo" "$language" "$comment"
  measure "zarn-core verify ($name)" "$repo" "$zarn" verify
  git -C "$repo" checkout -q -- .
  # run_pipeline and get_context_capsule, warm, over natural tasks of every intent, beside rg of each task's
  # longest word: the median within 1.5 times rg's, the 95th percentile within 5 times, none over 1 s, and
  # under 8 clients the median within twice one client's.
  if [ "$name" = go ]; then
    echo "run_pipeline in one process ($name): $("$pipeline_bench" "$repo" "$questions/go_tasks.txt")"
    bench/agent_tasks.py "$zarn" "$repo" "$questions/go_tasks.txt"
    bench/mcp_stdio.py "$zarn" "$repo"
    # The daemon: a saved file's new symbol served within 300 ms, a restart healthy within 2 s, the idle
    # daemon under 300 MB and 1% of a core.
    bench/daemon.py "$zarn" "$repo"
    # The agent hooks: within twice `git --version` with nothing to say, within 50 ms answering.
    bench/hooks.py "$zarn" "$repo" net/http/server.go ServeMux
  fi
done
