// Environment contracts: a repository whose `.env.example` defines a variable, to each other repository
// whose code reads it.

#include <array>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

constexpr float kConfidence = 0.7F;
constexpr std::array<std::string_view, 4> kCodeExtensions = {"ts", "tsx", "js", "py"};

// A property read of process.env; an index into os.environ, the quote being any one character; a call of
// os.getenv with the name as its only argument.
constexpr std::string_view kUsagePattern =
    R"(process\.env\.([A-Z_][A-Z0-9_]*)|os\.environ\[.([A-Z_][A-Z0-9_]*).?\]|os\.getenv\(.([A-Z_][A-Z0-9_]*).?\))";

// The text after the last "." of the name; none when that "." begins the name.
std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

bool is_scanned_code(std::string_view name) {
  std::string_view extension = extension_of(name);
  for (std::string_view wanted : kCodeExtensions) {
    if (extension == wanted) return true;
  }
  return false;
}

std::set<std::string> used_names(const fs::path& repo, const Regex& usage) {
  std::set<std::string> used;
  for (const utils::WalkEntry& file : cross_repo::repository_files(repo)) {
    if (!is_scanned_code(file.name())) continue;
    const std::string code = cross_repo::read_text(file.full_path).value_or("");
    for (const Regex::Match& match : usage.find_all(code)) {
      for (const std::optional<Regex::Span>& group : match.groups) {
        if (group) {
          used.emplace(group->in(code));
          break;
        }
      }
    }
  }
  return used;
}

}  // namespace

std::optional<std::pair<config::ResolvedRepo, std::set<std::string>>> read_env_example_vars(
    const config::ResolvedRepo& repo) {
  const fs::path path = repo.repo_path / ".env.example";
  std::set<std::string> names;
  if (utils::path_exists(path)) {
    const std::string content = cross_repo::read_text(path).value_or("");
    for (std::string_view line : text::split(content, '\n')) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      // The comment mark counts only as the very first byte: an indented "# A=1" defines "# A".
      size_t equals = line.find('=');
      if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
      std::string_view name = text::trim(line.substr(0, equals));
      if (!name.empty()) names.emplace(name);
    }
  }
  if (names.empty()) return std::nullopt;
  return std::pair{repo, std::move(names)};
}

std::vector<CrossRepoEdge> detect_env_contracts(const config::LoadedWorkspace& workspace) {
  std::vector<std::pair<config::ResolvedRepo, std::set<std::string>>> providers;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (auto defined = read_env_example_vars(repo)) providers.push_back(std::move(*defined));
  }
  std::vector<CrossRepoEdge> edges;
  if (providers.empty()) return edges;
  const Regex usage(kUsagePattern);
  for (const config::ResolvedRepo& consumer : workspace.repos) {
    const std::set<std::string> used = used_names(consumer.repo_path, usage);
    if (used.empty()) continue;
    for (const auto& [provider, defined] : providers) {
      if (provider.alias == consumer.alias) continue;
      const auto& [smaller, larger] =
          defined.size() <= used.size() ? std::tie(defined, used) : std::tie(used, defined);
      for (const std::string& name : smaller) {
        if (!larger.contains(name)) continue;
        edges.push_back(cross_repo::edge(workspace, provider, "env::" + name, consumer, "env_usage::" + name,
                                         "ENV_CONTRACT", kConfidence));
      }
    }
  }
  return edges;
}

}  // namespace zarn::multi_repo
