#!/usr/bin/env bash
# Retrieval on real code: does the capsule find the file a task is about? Django (Python), the Go 1.19
# tree, a CommonJS web framework with its dependencies (JavaScript) and a TypeScript package that ships its
# sources. Each task is a documented function's doc text (its first sentence), asked of a copy of the tree
# with that doc removed; the answer is the function's file. The table gives hit@1 and hit@5 of `zarn-core
# capsule` (embedded, as an agent's command would run it) beside a plain BM25 over whole source files of the
# same copy, the empty capsules, and the share of the budget the capsules used; then, of the first 20
# tasks asked of `run_pipeline` at 10000 tokens, the answers truncated and the least fill of one of them.
#
#   bench/retrieval.sh [WORK_DIR] [LANGUAGES]
#
# WORK_DIR defaults to a temporary folder; the copies, the npm packages and the misses
# (WORK_DIR/LANGUAGE-misses.txt) stay in it. LANGUAGES is a blank-separated subset of
# "python go javascript typescript". RETRIEVAL_TASKS (200) and RETRIEVAL_SEED (1) choose the tasks.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps

zarn_install_packages golang-1.19-src python3-django
cmake --preset release >/dev/null
cmake --build --preset release -j "$(zarn_jobs)" --target zarn-core >&2
zarn=$PWD/build/zarn-core

work=$(realpath -m "${1:-$(mktemp -d)}")
languages=${2:-python go javascript typescript}
count=${RETRIEVAL_TASKS:-200}
seed=${RETRIEVAL_SEED:-1}
mkdir -p "$work"
source bench/tree_repo.sh

# JavaScript: express 4.19.2 and the packages it installs, each a folder of the tree.
javascript_source() {
  local tree=$work/express-tree
  if [ ! -d "$tree" ]; then
    mkdir -p "$work/express-install"
    (cd "$work/express-install" &&
      npm install express@4.19.2 --ignore-scripts --no-audit --no-fund --silent >/dev/null)
    cp -r "$work/express-install/node_modules" "$tree"
  fi
  echo "$tree"
}

# TypeScript: rxjs 7.8.1, whose tarball ships its sources beside the built files, which are left out.
typescript_source() {
  local tree=$work/rxjs-tree
  if [ ! -d "$tree" ]; then
    (cd "$work" && npm pack rxjs@7.8.1 --silent >/dev/null)
    mkdir -p "$tree"
    tar xzf "$work/rxjs-7.8.1.tgz" -C "$tree" --strip-components=1
    rm -rf "$tree/dist"
  fi
  echo "$tree"
}

printf '%-11s %5s %7s %7s %7s %7s %5s %7s %9s %6s\n' language tasks 'ours@1' 'ours@5' 'bm25@1' 'bm25@5' empty \
  used truncated least
for language in $languages; do
  case $language in
    python) source_dir=/usr/lib/python3/dist-packages/django ;;
    go) source_dir=/usr/share/go-1.19/src ;;
    javascript) source_dir=$(javascript_source) ;;
    typescript) source_dir=$(typescript_source) ;;
    *) echo "unknown language $language" >&2; exit 2 ;;
  esac
  copy=$work/$language-copy
  python3 bench/retrieval.py tasks "$language" "$(realpath "$source_dir")" "$copy" \
    "$work/$language-tasks.json" "$count" "$seed"
  prepare "$language" "$copy" >/dev/null
  rm -rf "$copy"
  (cd "$work/$language" && "$zarn" index >/dev/null)
  python3 bench/retrieval.py score "$language" "$zarn" "$work/$language" "$work/$language-tasks.json" \
    "$work/$language-misses.txt"
done
