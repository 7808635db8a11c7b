#!/usr/bin/env bash
# Times a full index of real code beside `ctags -R` on the same tree, in the same run, then the secret
# scan of the same tree, which should take no longer than the index, and the graph queries on that index:
# `impact` of the function with the most callers, and `run_pipeline` on the Go tree (50 tasks, warm), and
# `run_pipeline`, `get_skeleton` and `prompt_hint` through embedded `mcp` on the Go tree.
#
#   bench/index.sh [WORK_DIR]
#
# Installs the trees from Debian (the Go 1.19 standard library source and Django), copies each into a fresh
# git repository under WORK_DIR (default: a temporary folder), and prints wall time and peak memory of
# `zarn-core index` and of `ctags -R` for each. Uses the optimised build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps

packages=(golang-1.19-src python3-django universal-ctags time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  zarn_as_root apt-get update -q >/dev/null
  zarn_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

zarn_install_deps
cmake --preset release >/dev/null
cmake --build --preset release -j "$(zarn_jobs)" --target zarn-core zarn_bench_pipeline >&2
zarn=$PWD/build/zarn-core
pipeline_bench=$PWD/build/bench/zarn_bench_pipeline

work=${1:-$(mktemp -d)}
mkdir -p "$work"

# prepare NAME SOURCE_DIR: a git repository holding a copy of the tree, committed once.
prepare() {
  local repo=$work/$1
  rm -rf "$repo"
  mkdir -p "$repo"
  cp -r "$2/." "$repo/"
  git -C "$repo" init -q
  git -C "$repo" -c user.name=bench -c user.email=bench@localhost add -A
  git -C "$repo" -c user.name=bench -c user.email=bench@localhost commit -q -m tree
  echo "$repo"
}

# measure LABEL DIR COMMAND...: prints "LABEL seconds peak_MB".
measure() {
  local label=$1 dir=$2
  shift 2
  local out
  out=$(cd "$dir" && /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -n 1)
  read -r seconds kb <<<"$out"
  printf '%-28s %8.2f s %8d MB\n' "$label" "$seconds" "$((kb / 1024))"
}

# most_called DIR: the fqn with the most incoming CALLS edges in DIR's index.
most_called() {
  python3 - "$1/.zarn/index.db" <<'PY'
import sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT n.fqn FROM edges e JOIN nodes n ON n.id = e.target_id WHERE e.type = 'CALLS' "
    "GROUP BY e.target_id ORDER BY COUNT(*) DESC, n.fqn LIMIT 1").fetchone()
print(row[0] if row else "")
PY
}

printf '%-28s %10s %11s\n' "run" "wall" "peak"
for tree in "go:/usr/share/go-1.19/src" "django:/usr/lib/python3/dist-packages/django"; do
  name=${tree%%:*}
  repo=$(prepare "$name" "${tree#*:}")
  files=$(git -C "$repo" ls-files | wc -l)
  echo "# $name: $files files, $(du -sh --exclude=.git "$repo" | cut -f1)"
  measure "ctags -R ($name)" "$repo" ctags -R -f /dev/null .
  measure "zarn-core index ($name)" "$repo" "$zarn" index
  measure "zarn-core shield scan ($name)" "$repo" "$zarn" shield scan
  hub=$(most_called "$repo")
  echo "# $name: most called: $hub"
  measure "zarn-core impact ($name)" "$repo" "$zarn" impact "$hub"
  # run_pipeline, warm, over 50 tasks of every intent: the median should stay within 100 ms.
  if [ "$name" = go ]; then
    echo "run_pipeline ($name): $("$pipeline_bench" "$repo")"
    bench/mcp_stdio.py "$zarn" "$repo"
  fi
done
