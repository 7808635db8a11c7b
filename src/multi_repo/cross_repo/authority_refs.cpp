// Document references: lines of a repository's top-level documents that link to another repository's page
// on the code host, or to a relative path inside another repository.

#include <array>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

constexpr std::array<std::string_view, 7> kDocuments = {
    "README.md", "AUTHORITY.md", "INDEX.md", "MANIFEST.md", "CATALOG.md", "REFERENCES.md", "ARCHITECTURE.md"};
// An owner, then the repository's name in group 1.
constexpr std::string_view kRepoUrlPattern = R"(github\.com/[^/\s]+/([A-Za-z0-9._-]+))";
constexpr std::u32string_view kTokenDelimiters = U"\"'(),;[]`|";
constexpr float kConfidence = 0.9F;

enum class Fence : unsigned char { backtick, tilde };

std::optional<Fence> fence_of(std::string_view line) {
  std::string_view rest = text::trim_start(line);
  if (rest.starts_with("```")) return Fence::backtick;
  if (rest.starts_with("~~~")) return Fence::tilde;
  return std::nullopt;
}

std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  for (size_t pos = 0; pos < line.size();) {
    const size_t here = pos;
    const char32_t c = text::decode(line, pos);
    if (text::is_whitespace(c) || kTokenDelimiters.find(c) != std::u32string_view::npos) {
      if (here > start) tokens.push_back(line.substr(start, here - start));
      start = pos;
    }
  }
  if (start < line.size()) tokens.push_back(line.substr(start));
  return tokens;
}

// The repository that a repository URL names, by alias or by folder name, other than `self`.
const config::ResolvedRepo* repo_named(const config::LoadedWorkspace& workspace, std::string_view name,
                                       const config::ResolvedRepo& self) {
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (repo.alias == self.alias) continue;
    if (repo.alias == name || repo.repo_path.filename().native() == name) return &repo;
  }
  return nullptr;
}

struct LineScan {
  const config::LoadedWorkspace& workspace;
  const config::ResolvedRepo& repo;
  const Regex& repo_url;
  std::vector<CrossRepoEdge>& edges;

  void scan(std::string_view document, std::string_view line, size_t number) const {
    const std::string source_fqn = fmt::format("authority::{}#L{}", document, number);
    for (const Regex::Match& match : repo_url.find_all(line)) {
      std::string_view name = match.groups[0]->in(line);
      while (name.ends_with(".git")) name.remove_suffix(4);
      if (const config::ResolvedRepo* target = repo_named(workspace, name, repo)) {
        edges.push_back(cross_repo::edge(workspace, repo, source_fqn, *target, "repo::" + target->alias,
                                         "AUTHORITY_REF", kConfidence));
      }
    }
    for (std::string_view token : tokens_of(line)) {
      if (!token.starts_with("../") && !token.starts_with("./")) continue;
      if (auto target = resolve_path_to_repo(token, repo.repo_path, workspace.repos, repo.alias)) {
        edges.push_back(cross_repo::edge(workspace, repo, source_fqn, *target, "path::" + std::string(token),
                                         "AUTHORITY_REF", kConfidence));
      }
    }
  }
};

}  // namespace

std::vector<CrossRepoEdge> detect_authority_refs(const config::LoadedWorkspace& workspace) {
  std::vector<CrossRepoEdge> edges;
  const Regex repo_url(kRepoUrlPattern);
  for (const config::ResolvedRepo& repo : workspace.repos) {
    const LineScan lines{workspace, repo, repo_url, edges};
    for (std::string_view document : kDocuments) {
      const fs::path path = repo.repo_path / document;
      if (!utils::path_exists(path)) continue;
      std::optional<std::string> content = cross_repo::read_text(path);
      if (!content) continue;
      // Only a fence line of the kind that opened a fence closes it.
      bool fenced = false;
      Fence kind = Fence::backtick;
      size_t number = 0;
      for (std::string_view line : text::split(*content, '\n')) {
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (std::optional<Fence> fence = fence_of(line)) {
          if (!fenced) {
            fenced = true;
            kind = *fence;
          } else if (kind == *fence) {
            fenced = false;
          }
          continue;
        }
        if (!fenced) lines.scan(document, line, number);
      }
    }
  }
  return edges;
}

}  // namespace zarn::multi_repo
