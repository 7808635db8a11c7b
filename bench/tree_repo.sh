# Sourced by the benchmarks that index copies of real trees; `work` names the folder the copies go in.
# prepare NAME SOURCE_DIR: a git repository holding a copy of the tree, committed once; prints its path.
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
