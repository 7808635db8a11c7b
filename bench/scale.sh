#!/usr/bin/env bash
# How cost grows with the tree: a full index of one copy of the Go 1.19 standard library and of a repository
# holding four copies of it side by side, and `run_pipeline` (the natural Go tasks, warm) on each. Four copies
# should take at most four times as long as one, within 3 GB.
#
#   bench/scale.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps
if ! dpkg-query -W -f='${Status}' golang-1.19-src 2>/dev/null | grep -q 'ok installed'; then
  zarn_as_root apt-get update -q >/dev/null
  zarn_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends golang-1.19-src time >&2
fi
zarn_install_deps
cmake --preset release >/dev/null
cmake --build --preset release -j "$(zarn_jobs)" --target zarn-core zarn-pipeline-bench >&2
zarn=$PWD/build/zarn-core
pipeline_bench=$PWD/build/zarn-pipeline-bench
source=/usr/share/go-1.19/src

work=${1:-$(mktemp -d)}
mkdir -p "$work"

# make_repo NAME COPIES: a git repository holding COPIES copies of the tree, committed once.
make_repo() {
  local repo=$work/$1
  rm -rf "$repo"
  mkdir -p "$repo"
  if [ "$2" -eq 1 ]; then
    cp -r "$source/." "$repo/"
  else
    for i in $(seq 1 "$2"); do mkdir -p "$repo/copy$i" && cp -r "$source/." "$repo/copy$i/"; done
  fi
  git -C "$repo" init -q
  git -C "$repo" -c user.name=bench -c user.email=bench@localhost add -A
  git -C "$repo" -c user.name=bench -c user.email=bench@localhost commit -q -m tree
  echo "$repo"
}

# index REPO LABEL [ONE_COPY_SECONDS]: prints "LABEL seconds peak_MB", with the ratio to one copy when given;
# leaves the wall time in `seconds`.
index() {
  local out kb ratio=""
  out=$(cd "$1" && /usr/bin/time -f '%e %M' "$zarn" index 2>&1 >/dev/null | tail -n 1)
  read -r seconds kb <<<"$out"
  [ -n "${3:-}" ] && ratio=$(awk -v s="$seconds" -v o="$3" 'BEGIN { printf "%.2fx one copy", s / o }')
  printf '%-34s %8.2f s %8d MB  %s\n' "$2" "$seconds" "$((kb / 1024))" "$ratio"
}

one=$(make_repo go1 1)
four=$(make_repo go4 4)
index "$one" "zarn-core index (go, one copy)"
index "$four" "zarn-core index (go, four copies)" "$seconds"
tasks=$PWD/bench/questions/go_tasks.txt
echo "run_pipeline (go, one copy): $("$pipeline_bench" "$one" "$tasks" | head -n 1)"
echo "run_pipeline (go, four copies): $("$pipeline_bench" "$four" "$tasks" | head -n 1)"
