#include "graph/query_engine/path_kinds.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/text.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr std::array<std::string_view, 15> kAgentFolders = {
    ".claude/",   ".cursor/",  ".codex/",      ".agents/",   ".zcode/",
    ".windsurf/", ".kilo/",    ".kiro/",       ".continue/", ".aider/",
    ".gemini/",   ".augment/", ".clinerules/", ".roo/",      ".github/instructions/"};
constexpr std::string_view kMetaFolder = ".github/";
constexpr std::array<std::string_view, 19> kMetaFiles = {"license",
                                                         "authors",
                                                         "claude.md",
                                                         "agents.md",
                                                         "gemini.md",
                                                         "friday.md",
                                                         "license.md",
                                                         "codeowners",
                                                         "security.md",
                                                         "license.txt",
                                                         "funding.yml",
                                                         ".clinerules",
                                                         ".cursorrules",
                                                         ".windsurfrules",
                                                         "contributing.md",
                                                         "issue_template.md",
                                                         "code_of_conduct.md",
                                                         "copilot-instructions.md",
                                                         "pull_request_template.md"};
constexpr std::array<std::string_view, 13> kAssetSuffixes = {".css", ".scss", ".sass",   ".less", ".styl",
                                                             ".svg", ".lock", ".min.js", ".map",  ".snap",
                                                             ".po",  ".mo",   ".pot"};
constexpr std::array<std::string_view, 8> kReportMarkers = {
    "wip", "final", "summary", "handoff", "complete", "handover", "completed", "accomplished"};
// Words that make a name in capitals a report.
constexpr std::array<std::string_view, 29> kReportWords = {"status",
                                                           "fix",
                                                           "fixes",
                                                           "fixed",
                                                           "verification",
                                                           "verified",
                                                           "improvements",
                                                           "enhancements",
                                                           "enhancement",
                                                           "enhanced",
                                                           "checklist",
                                                           "plan",
                                                           "audit",
                                                           "log",
                                                           "prompt",
                                                           "recommendations",
                                                           "redesign",
                                                           "progress",
                                                           "report",
                                                           "done",
                                                           "todo",
                                                           "notes",
                                                           "implementation",
                                                           "implemented",
                                                           "success",
                                                           "ready",
                                                           "results",
                                                           "review",
                                                           "qa"};
constexpr size_t kYearMonthBytes = 7;  // "2024-03"

template <size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

std::string_view file_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view stem(std::string_view name) {
  return name.substr(0, name.find('.'));
}

bool has_folder(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) || path.find(std::string("/").append(folder)) != std::string_view::npos;
}

bool is_month(char tens, char ones) {
  const int month = (tens - '0') * 10 + (ones - '0');
  return text::is_ascii_digit(tens) && text::is_ascii_digit(ones) && month >= 1 && month <= 12;
}

bool is_date_edge(std::string_view s, size_t at) {
  return at >= s.size() || s[at] == '-' || s[at] == '_';
}

}  // namespace

bool is_agent_or_asset_path(std::string_view path) {
  const std::string lower = text::ascii_to_lower(path);
  if (std::any_of(kAgentFolders.begin(), kAgentFolders.end(), [&](auto f) { return has_folder(lower, f); })) {
    return true;
  }
  if (has_folder(lower, kMetaFolder) || contains(kMetaFiles, file_name(lower))) return true;
  return std::any_of(kAssetSuffixes.begin(), kAssetSuffixes.end(),
                     [&](std::string_view suffix) { return lower.ends_with(suffix); });
}

bool is_doc_node_type(std::string_view type) {
  return type == "json_entry" || type == "markdown_link" || type == "json_manifest" ||
         type == "markdown_section" || type == "markdown_document";
}

bool path_matches_mention(std::string_view candidate, std::string_view mention) {
  const std::string lower = text::ascii_to_lower(mention);
  const std::string_view said = lower;
  if (said == candidate) return true;
  // A tail only counts from a folder boundary: naming "domain.py" must not select "main.py".
  if (!candidate.empty() && said.size() > candidate.size() && said.ends_with(candidate) &&
      said[said.size() - candidate.size() - 1] == '/') {
    return true;
  }
  const std::string_view name = file_name(said);
  return !name.empty() && name == file_name(candidate);
}

bool is_report_like_file_name(std::string_view name) {
  const std::string_view base = stem(name);
  const std::string underscored = text::replace_all(base, "-", "_");
  std::vector<std::string> words;
  for (std::string_view piece : text::split(underscored, '_')) {
    if (!piece.empty()) words.push_back(text::ascii_to_lower(piece));
  }
  if (words.size() < 2) return false;
  if (std::any_of(words.begin(), words.end(), [](const auto& w) { return contains(kReportMarkers, w); })) {
    return true;
  }
  const bool shouting = std::all_of(base.begin(), base.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || text::is_ascii_digit(c) || c == '_' || c == '-';
  });
  const bool has_capital = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return shouting && has_capital &&
         std::any_of(words.begin(), words.end(), [](const auto& w) { return contains(kReportWords, w); });
}

bool has_dated_stem(std::string_view name) {
  const std::string_view s = stem(name);
  for (size_t at = 0; at + kYearMonthBytes <= s.size(); ++at) {
    const std::string_view year = s.substr(at, 4);
    const bool century = year.starts_with("19") || year.starts_with("20");
    if (century && text::is_ascii_digit(year[2]) && text::is_ascii_digit(year[3]) && s[at + 4] == '-' &&
        is_month(s[at + 5], s[at + 6]) && (at == 0 || is_date_edge(s, at - 1)) &&
        is_date_edge(s, at + kYearMonthBytes)) {
      return true;
    }
  }
  return false;
}

}  // namespace zarn::graph::query_engine
