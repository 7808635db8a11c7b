#!/usr/bin/env bash
# Our CALLS edges beside language servers on real code: Django with pyright, the Go 1.19 standard library
# with gopls, immer's TypeScript sources with typescript-language-server, and the BLAKE3 C library with
# clangd. Each tree is copied into a fresh git repository under WORK_DIR and indexed; a fixed-seed sample of
# its functions and methods is asked of the server (outgoing calls, or the definitions of the body's call
# expressions where the server has none), and the table gives precision and recall of our edges out of
# them, with precision by confidence band, before and after our language-server pass.
#
#   bench/callgraph.sh [WORK_DIR] [LANGUAGES]
#
# WORK_DIR defaults to a temporary folder; everything the run fetches or writes stays in it, except the
# pinned language servers, which scripts/deps keeps in its cache. LANGUAGES is a blank-separated subset of
# "python go typescript c". CALLBENCH_SAMPLE (200) and CALLBENCH_SEED (1) choose the sample;
# CALLBENCH_PYTHON (django) names the installed Python package to take for the Python tree, and
# CALLBENCH_TYPESCRIPT (immer@10.1.1) the npm package for the TypeScript tree;
# CALLBENCH_LSP_PASS=0 leaves out the rows after the pass, which takes many minutes on the large trees.
# Every miss and false edge goes to WORK_DIR/LANGUAGE-{static,lsp}.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps

zarn_install_packages golang-1.19-src golang-go gopls python3-django clangd librust-blake3-dev

zarn_install_deps
servers=$(zarn_npm_dir third_party/language-servers)
export PATH="$servers/.bin:$PATH"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(zarn_jobs)" --target zarn-core zarn-callgraph-bench >&2
zarn=$PWD/build/zarn-core
bench=$PWD/build/zarn-callgraph-bench

work=$(realpath -m "${1:-$(mktemp -d)}")
languages=${2:-python go typescript c}
sample=${CALLBENCH_SAMPLE:-200}
seed=${CALLBENCH_SEED:-1}
mkdir -p "$work"
export GOPATH=$work/gopath GOCACHE=$work/gocache GOFLAGS=-mod=mod GOTOOLCHAIN=local GOPROXY=off

source bench/tree_repo.sh

# The TypeScript tree: a package from npm whose tarball ships its sources, immer 10.1.1 unless
# CALLBENCH_TYPESCRIPT names another as PACKAGE@VERSION[:FOLDER] (`rxjs@7.8.1:src`), FOLDER being the part
# of the package to take.
typescript_source() {
  local spec=${CALLBENCH_TYPESCRIPT:-immer@10.1.1}
  local package=${spec%%:*} folder=
  [[ $spec == *:* ]] && folder=${spec#*:}
  local unpacked=$work/${package//[@\/]/-}-package
  if [ ! -d "$unpacked" ]; then
    local tarball
    tarball=$(cd "$work" && npm pack "$package" --silent | tail -1)
    mkdir -p "$unpacked"
    tar xzf "$work/$tarball" -C "$unpacked" --strip-components=1
  fi
  echo "$unpacked/$folder"
}

# The Python tree: Django (or the package CALLBENCH_PYTHON names) in a folder of its own, as its checkouts
# lay it out, so that the server resolves `django.*` imports to the copy rather than to the installed package.
python_source() {
  local package=${CALLBENCH_PYTHON:-django}
  local tree=$work/$package-tree
  rm -rf "$tree"
  mkdir -p "$tree"
  cp -r "/usr/lib/python3/dist-packages/$package" "$tree/$package"
  rm -rf "$tree/$package"/__pycache__ "$tree/$package"/*/__pycache__
  echo "$tree"
}

# The C tree: the library's C sources, with the compile commands clangd reads.
c_source() {
  local tree=$work/blake3-c
  rm -rf "$tree"
  mkdir -p "$tree"
  cp /usr/share/cargo/registry/blake3-*/c/*.[ch] "$tree/"
  python3 - "$tree" <<'PY'
import json, pathlib, sys
tree = pathlib.Path(sys.argv[1])
json.dump([{"directory": str(tree), "file": f.name, "arguments": ["cc", "-c", "-I.", f.name]}
           for f in sorted(tree.glob("*.c"))], open(tree / "compile_commands.json", "w"), indent=1)
PY
  echo "$tree"
}

printf '%-22s %9s %8s %8s %9s %6s %9s %6s\n' tree functions server ours confirmed prec recall unmap
for language in $languages; do
  aliases=() settle=0
  case $language in
    python) source_dir=$(python_source) ;;
    go) source_dir=/usr/share/go-1.19/src aliases=("$(realpath /usr/lib/go-1.19/src)") ;;
    typescript) source_dir=$(typescript_source) ;;
    c) source_dir=$(c_source) settle=5 ;;
    *) echo "unknown language $language" >&2; exit 2 ;;
  esac
  prepare "$language" "$source_dir" >/dev/null
  (cd "$work/$language" && "$zarn" index >/dev/null)
  answers=$work/$language-answers.json
  "$bench" ask "$work/$language" "$language" "$answers" "$sample" "$seed" "$settle" "${aliases[@]}"
  "$bench" score "$work/$language" "$answers" "$language" "$work/$language-static.txt"
  if [ "${CALLBENCH_LSP_PASS:-1}" != 0 ]; then
    mkdir -p "$work/.zarn"
    printf '{"name":"callbench","repos":[{"alias":"%s","path":"%s"}]}\n' "$language" "$language" \
      >"$work/.zarn/workspace.json"
    start=$(date +%s)
    "$zarn" lsp-index --workspace "$work" --repo "$language" >/dev/null
    echo "$language: the server pass took $(($(date +%s) - start)) s" >&2
    "$bench" score "$work/$language" "$answers" "$language +server pass" "$work/$language-lsp.txt"
  fi
done
