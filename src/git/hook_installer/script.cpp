#include "git/hook_installer/script.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "git/hook_installer.hpp"

namespace zarn::git::hook_installer {
namespace {

// Everything up to the lookup's last resort, the path of our own program.
constexpr std::string_view kPreambleHead = R"sh(# zarn-hook-version: 4
# An absolute path written into this hook may point into a versioned
# install folder (an editor extension keeps one per release), and an
# upgrade deletes the old folder. The daemon rewrites this section each
# time it starts, but a merge or checkout run from a terminal before
# then would meet a dead path and leave the index behind.
#
# So the hook finds the program by itself: ZARN_CORE, zarn-core on PATH,
# the project's node_modules, zarn on PATH, then the path written at
# install time. When that path is gone it takes the newest build that
# the editor extension still carries, as the agent hooks do. The index
# run's output and status are dropped: indexing never blocks git.
# Edit outside the zarn markers: this section is written again
# whenever zarn installs its hooks.
_zarn_resolve_baked() {
    if [ -x "$1" ]; then printf '%s' "$1"; return 0; fi
    case "$1" in
        */extensions/zarn.zarn-*/bin/zarn-core*)
            _zarn_ext="${1%/zarn.zarn-*}"
            ls -1 "$_zarn_ext"/zarn.zarn-*/bin/zarn-core* 2>/dev/null \
                | sort -V | tail -n 1
            ;;
    esac
}
zarn_index() {
    # Agent tools give every parallel task its own linked git worktree,
    # known by the gitdir line of its .git file, never by where it lies.
    # One project keeps one index: indexing each worktree would repeat
    # the whole work for every task, so worktrees are skipped.
    # ZARN_WORKTREE_INDEX=1 indexes them anyway.
    # A submodule, whose gitdir points under /.git/modules/, is not a
    # worktree and is indexed as before.
    if [ "${ZARN_WORKTREE_INDEX:-0}" != "1" ]; then
        _zarn_top="$(git rev-parse --show-toplevel 2>/dev/null)"
        if [ -n "$_zarn_top" ] && [ -f "$_zarn_top/.git" ] && grep -q "\.git/worktrees/" "$_zarn_top/.git" 2>/dev/null; then
            return 0
        fi
    fi
    if [ -n "$ZARN_CORE" ] && [ -x "$ZARN_CORE" ]; then
        "$ZARN_CORE" index "$@" > /dev/null 2>&1 || true
    elif command -v zarn-core > /dev/null 2>&1; then
        zarn-core index "$@" > /dev/null 2>&1 || true
    elif [ -x "$(git rev-parse --git-dir)/../node_modules/.bin/zarn-core" ]; then
        "$(git rev-parse --git-dir)/../node_modules/.bin/zarn-core" index "$@" > /dev/null 2>&1 || true
    elif command -v zarn > /dev/null 2>&1; then
        zarn index "$@" > /dev/null 2>&1 || true
)sh";

constexpr std::string_view kBakedBranch =
    R"sh(    elif _zarn_baked="$(_zarn_resolve_baked "{}")"; [ -n "$_zarn_baked" ] && [ -x "$_zarn_baked" ]; then
        "$_zarn_baked" index "$@" > /dev/null 2>&1 || true
)sh";

constexpr std::string_view kPreambleTail = R"sh(    else
        echo "zarn: no zarn binary found, index not updated." >&2
        echo "  VS Code: reopen this project — the extension repairs this hook when it starts." >&2
        echo "  Terminal: put zarn-core on PATH or set ZARN_CORE to it, then 'zarn-core init' (this hook looked for 'zarn' on PATH and did not find it)." >&2
        echo "  Note: 'zarn-core init' also writes this hook again with the program's path." >&2
        return 1
    fi
    return 0
})sh";

// The section must not change the hook's exit status: when a check of the user's runs before it and fails,
// the hook must still fail. So the status is saved before the section's first command and restored by its
// last one. (A function definition sets the status to 0, so saving comes before the preamble.)
constexpr std::string_view kSaveStatus =
    "# Keep the exit status of what ran before this section.\n"
    "_zarn_status=$?\n";
constexpr std::string_view kRestoreStatus = "(exit \"$_zarn_status\")\n";

// Characters that would change what the path means inside double quotes in the shell.
constexpr std::string_view kUnquotable = "\"$'\\`\n";

bool bakeable(const std::string& path) {
  return !path.empty() && text::is_valid_utf8(path) && path.find_first_of(kUnquotable) == std::string::npos;
}

}  // namespace

std::string render_hook_preamble(const std::optional<fs::path>& executable) {
  std::string preamble(kPreambleHead);
  if (executable && bakeable(executable->native())) {
    preamble += text::replace_all(kBakedBranch, "{}", executable->native());
  }
  preamble += kPreambleTail;
  return preamble;
}

namespace script {

std::string render_block(const ManagedHook& hook, std::string_view preamble) {
  return fmt::format("{}\n{}{}{}\n{}{}{}", kMarkers.start, hook.header, kSaveStatus, preamble, hook.commands,
                     kRestoreStatus, kMarkers.end);
}

std::string render_updated_block(const ManagedHook& hook, std::string_view preamble) {
  const std::string block = render_block(hook, preamble);
  const std::string_view inner = std::string_view(block).substr(
      kMarkers.start.size(), block.size() - kMarkers.start.size() - kMarkers.end.size());
  return fmt::format("{}\n{}\n{}", kMarkers.start, text::trim_end(inner), kMarkers.end);
}

std::string render_new_hook(const ManagedHook& hook, std::string_view preamble) {
  return fmt::format("{}\n{}\n", kShebang, render_block(hook, preamble));
}

}  // namespace script
}  // namespace zarn::git::hook_installer
