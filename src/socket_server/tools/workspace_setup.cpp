// Bootstraps a repository for agents: marks the index database as binary for git, keeps zarn's section in
// the repository's `CLAUDE.md` (the user's own text there stays), and proposes a workspace configuration,
// ignore-file additions and notes for three agents. Never fails: a file that cannot be written is left out
// of `generated_files`.

#include <array>
#include <system_error>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/setup/agent_block.hpp"
#include "socket_server/tools/setup/agent_instructions.hpp"
#include "socket_server/tools/setup/agent_setup.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/managed_block.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server::tools::workspace_setup";

constexpr std::string_view kGitattributes = "index.db binary\nindex.db diff=sqlite3\n";
constexpr std::string_view kUnnamedProject = "this project";
constexpr mode_t kNewFileMode = 0644;

constexpr std::array kLanguages{"typescript", "javascript", "python", "rust", "go",  "java",
                                "csharp",     "c",          "cpp",    "ruby", "php", "bash"};

std::string project_name(const fs::path& root) {
  fs::path name = root.filename();
  if (name.empty() && root.has_relative_path()) name = root.parent_path().filename();
  const std::string text = name.string();
  if (text.empty() || !text::is_valid_utf8(text)) return std::string(kUnnamedProject);
  return text;
}

std::string instructions_for(std::string_view project) {
  constexpr std::string_view text = setup::kAgentInstructions;
  constexpr size_t slot = text.find("{}");
  return std::string(text.substr(0, slot)).append(project).append(text.substr(slot + 2));
}

// False when there is no `.zarn`, and, with the refusal logged, when it is a link or no folder: nothing is
// written through it.
bool zarn_dir_usable(const fs::path& root) {
  if (!platform::file_info(root / ".zarn", platform::Links::no_follow)) return false;
  try {
    utils::open_zarn_dir(root, platform::Create::no);
    return true;
  } catch (const Error& e) {
    log::warn(kLogTarget, "{}", e.what());
    return false;
  }
}

bool write_file(const fs::path& path, std::string_view content, mode_t mode) {
  try {
    platform::write_file_atomic(path, content, mode);
    return true;
  } catch (const Error& e) {
    log::debug(kLogTarget, "{}", e.what());
    return false;
  }
}

// The file with each of `lines` that it lacks appended: the hook installer's lines (the union merge of the
// manifest) stay.
bool add_missing_lines(const fs::path& path, std::string_view lines, mode_t mode) {
  std::string before;
  try {
    before = platform::read_regular_file(path).value_or("");
  } catch (const Error& e) {
    log::debug(kLogTarget, "{}", e.what());
    return false;
  }
  const std::string content = utils::with_missing_lines(before, lines);
  return content == before || write_file(path, content, mode);
}

// zarn's section replaced or appended; the rest of the file as it was, with its permissions.
bool write_claude_md(const fs::path& path, std::string_view body) {
  try {
    const std::optional<std::string> old = platform::read_regular_file(path);
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    const mode_t mode = old && !error ? static_cast<mode_t>(perms & fs::perms::mask) : kNewFileMode;
    return write_file(path, setup::place_agent_block(old.value_or(""), body), mode);
  } catch (const Error& e) {
    log::debug(kLogTarget, "{}", e.what());
    return false;
  }
}

Json workspace_json(const std::string& project) {
  Json languages = Json::array();
  for (const char* language : kLanguages) languages.push_back(language);
  return Json{
      {"name", project},
      {"version", "1"},
      {"repos",
       Json::array({Json{
           {"alias", "main"}, {"path", "."}, {"role", "provider"}, {"languages", std::move(languages)}}})},
      {"cross_repo_links", Json::array()}};
}

}  // namespace

Json setup::write_agent_setup_files(const fs::path& root) {
  Json generated = Json::array();
  if (zarn_dir_usable(root) &&
      add_missing_lines(root / ".zarn" / ".gitattributes", kGitattributes, kNewFileMode)) {
    generated.push_back(".zarn/.gitattributes");
  }
  const std::string project = project_name(root);
  if (write_claude_md(root / "CLAUDE.md", instructions_for(project))) generated.push_back("CLAUDE.md");
  return Json{{"generated_files", std::move(generated)},
              {"workspace_json", workspace_json(project)},
              {"suggested_gitignore_additions",
               Json::array({"Add .zarn/index.db to git (for team sharing)",
                            "Add .zarn/index.db-wal and .zarn/index.db-shm to .gitignore"})},
              {"agent_configs", Json{{"claude", "CLAUDE.md generated with full tool reference"},
                                     {"cursor", "Use zarn MCP tools for context"},
                                     {"windsurf", "Use zarn MCP tools for context"}}}};
}

Json handle_workspace_setup(const ConnectionState& state, const Json&, const std::optional<std::string>&) {
  return setup::write_agent_setup_files(state.primary().root);
}

}  // namespace zarn::socket_server::tools
