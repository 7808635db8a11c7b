#include "main/hooks/search_hint.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <set>
#include <string_view>

#include "base/text.hpp"
#include "db/graph_db/fts_search.hpp"
#include "db/graph_db/graph_db.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/shell_words.hpp"
#include "main/words.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

constexpr size_t kMaxTerms = 3;
constexpr size_t kMaxHintLines = 4;
constexpr uint64_t kRowsPerTerm = 40;
constexpr size_t kMinTokenBytes = 4;
// A name after the last "." of at most this many letters or digits makes the pattern a file name.
constexpr size_t kMaxFileExtension = 4;

constexpr std::array<std::string_view, 7> kSearchPrograms = {"rg",   "ag",    "fd",   "ack",
                                                             "grep", "egrep", "fgrep"};
// Options whose value is the next word.
constexpr std::array<std::string_view, 6> kOptionsWithValue = {"-e",     "-g",        "-t",
                                                               "--glob", "--include", "--exclude"};

template <size_t N>
bool is_one_of(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

bool is_search_program(std::string_view word) {
  const size_t slash = word.rfind('/');
  return is_one_of(kSearchPrograms, slash == std::string_view::npos ? word : word.substr(slash + 1));
}

// `config.json`, `main.rs`, `load.user`: a search for a file, not for a symbol.
bool looks_like_file_name(std::string_view word) {
  if (word.find('/') != std::string_view::npos) return false;
  const size_t dot = word.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view after = word.substr(dot + 1);
  return after.size() <= kMaxFileExtension &&
         std::all_of(after.begin(), after.end(), [](char c) { return text::is_ascii_alnum(c); });
}

// The runs of letters, digits and "_" of at least 4 bytes that begin with a letter or "_".
std::vector<std::string> pattern_tokens(std::string_view word) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < word.size()) {
    const size_t start = pos;
    const char32_t first = text::decode(word, pos);
    if (!text::is_alphanumeric(first) && first != U'_') continue;
    size_t end = pos;
    while (end < word.size()) {
      size_t next = end;
      const char32_t c = text::decode(word, next);
      if (!text::is_alphanumeric(c) && c != U'_') break;
      end = next;
    }
    if (end - start >= kMinTokenBytes && (text::is_alphabetic(first) || first == U'_'))
      tokens.emplace_back(word.substr(start, end - start));
    pos = end;
  }
  drop_stop_words(tokens);
  return tokens;
}

bool ends_command(std::string_view word) {
  return word == ";" || word == "|" || word == "&&";
}

// Scans the arguments of the search program at `command`; adds the pattern's tokens to `terms` and the
// paths it searched to `paths`, and returns where the scan of words goes on, or none when the words ran out.
std::optional<size_t> scan_search_arguments(const std::vector<std::string>& words, size_t command,
                                            SearchWords& found) {
  bool pattern_seen = false;
  for (size_t i = command + 1; i < words.size();) {
    const std::string& word = words[i];
    if (ends_command(word)) return i;
    if (is_one_of(kOptionsWithValue, word)) {
      i += 2;
      continue;
    }
    if (pattern_seen && is_search_program(word)) return i;
    ++i;
    if (word.starts_with('-')) continue;
    if (pattern_seen) {
      // A ";" the shell words kept on the path ends the command.
      if (word.ends_with(';')) {
        found.paths.push_back(word.substr(0, word.size() - 1));
        return i;
      }
      found.paths.push_back(word);
    } else if (!looks_like_file_name(word)) {
      for (std::string& token : pattern_tokens(word)) {
        if (std::ranges::find(found.terms, token) == found.terms.end())
          found.terms.push_back(std::move(token));
      }
    }
    pattern_seen = true;
  }
  return std::nullopt;
}

std::string search_output(const Json& response) {
  return response.is_string() ? response.get<std::string>()
                              : response.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The searched folders and files as index paths: the paths the command named, else the folder it ran in,
// relative to the repository; "" for the whole of it. A path outside the repository limits nothing.
std::vector<std::string> searched_scopes(const std::vector<std::string>& paths, const fs::path& cwd,
                                         const fs::path& root) {
  std::vector<std::string> scopes;
  for (const fs::path& path :
       paths.empty() ? std::vector<fs::path>{cwd} : std::vector<fs::path>(paths.begin(), paths.end())) {
    const fs::path relative = (cwd / path).lexically_normal().lexically_relative(root.lexically_normal());
    std::string scope = relative.generic_string();
    if (scope.empty() || scope == ".." || scope.starts_with("../")) return {""};
    while (scope.ends_with('/')) scope.pop_back();
    scopes.push_back(scope == "." ? "" : scope);
  }
  return scopes;
}

bool in_scope(std::string_view file, const std::vector<std::string>& scopes) {
  return std::ranges::any_of(scopes, [&](std::string_view scope) {
    return scope.empty() || file == scope || (file.starts_with(scope) && file[scope.size()] == '/');
  });
}

// "<file>:<line> <name>" for the first symbols of the terms in the searched scopes and in files that the
// output did not show, one a file, code before documents, at most 4.
std::vector<std::string> hint_lines(const db::GraphDb& index, const std::vector<std::string>& terms,
                                    const std::vector<std::string>& scopes, std::string_view output) {
  std::vector<db::Node> hits;
  std::set<std::string> files;
  for (const std::string& term : terms) {
    std::vector<db::Node> nodes;
    try {
      nodes = db::search_fts(index, term, kRowsPerTerm);
    } catch (const std::exception&) {
      continue;
    }
    for (db::Node& node : nodes) {
      if (!in_scope(node.file_path, scopes) || output.find(node.file_path) != std::string_view::npos)
        continue;
      if (files.insert(node.file_path).second) hits.push_back(std::move(node));
    }
  }
  std::ranges::stable_partition(
      hits, [](const db::Node& node) { return !graph::query_engine::is_doc_node_type(node.type); });
  std::vector<std::string> lines;
  for (const db::Node& node : hits) {
    if (lines.size() == kMaxHintLines) break;
    lines.push_back(fmt::format("{}:{} {}", node.file_path, node.start_line, node.name));
  }
  return lines;
}

}  // namespace

SearchWords search_words(const std::vector<std::string>& words) {
  SearchWords found;
  for (size_t i = 0; i < words.size();) {
    if (!is_search_program(words[i])) {
      ++i;
      continue;
    }
    const auto resume = scan_search_arguments(words, i, found);
    if (!resume) break;
    i = *resume;
  }
  if (found.terms.size() > kMaxTerms) found.terms.resize(kMaxTerms);
  return found;
}

std::vector<std::string> search_terms(const std::vector<std::string>& words) {
  return search_words(words).terms;
}

std::optional<std::string> search_hint_message(const Json& payload, const fs::path& root) {
  if (payload_text(payload, "tool_name") != "Bash") return std::nullopt;
  const SearchWords search =
      search_words(split_shell_words(payload_text(payload_member(payload, "tool_input"), "command")));
  const std::vector<std::string>& terms = search.terms;
  if (terms.empty()) return std::nullopt;

  const std::string session = payload_text(payload, "session_id");
  if (!session.empty()) {
    const fs::path marker = hint_marker(root, HintFolder::Search, session, text::join(terms, " "));
    if (hint_marker_exists(marker)) return std::nullopt;
    write_hint_marker(root, marker);
  }

  const fs::path index_path = utils::index_db_path(root);
  if (!utils::path_exists(index_path)) return std::nullopt;
  const auto index = db::GraphDb::open_read_only(index_path);
  const std::string cwd = payload_text(payload, "cwd");
  const std::vector<std::string> scopes =
      searched_scopes(search.paths, cwd.empty() ? root : fs::path(cwd), root);
  const auto lines =
      hint_lines(index, terms, scopes, search_output(payload_member(payload, "tool_response")));
  if (lines.empty()) return std::nullopt;
  return fmt::format("zarn index also has {} — {}.", text::join(terms, ", "), text::join(lines, " | "));
}

int search_hint() {
  try {
    const auto payload = read_hook_payload();
    if (!payload) return 0;
    if (auto message = search_hint_message(*payload, hook_repo_root()))
      hook_context_answer("PostToolUse", *message);
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace zarn::main::hooks
