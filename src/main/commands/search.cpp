#include "main/commands/search.hpp"

#include <fmt/core.h>

#include <set>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "main/commands/query_support.hpp"
#include "main/commands/search_matches.hpp"

namespace zarn::main::commands {
namespace {

constexpr int kNotSearched = 3;

Json to_json(const SearchMatch& match) {
  Json object = {{"end_line", match.end_line}, {"file", match.file},
                 {"fqn", match.fqn},           {"kind", match.reference ? "ref" : "symbol"},
                 {"language", match.language}, {"line", match.line},
                 {"name", match.name},         {"type", match.type}};
  if (match.reference) object["in"] = match.fqn;
  return object;
}

std::string to_text(const SearchMatch& match) {
  return match.reference ? fmt::format("{}:{}: {}  (in {})\n", match.file, match.line, match.text, match.fqn)
                         : fmt::format("{}:{}: {} {}\n", match.file, match.line, match.type, match.fqn);
}

// Keeps the first `limit` entries (0 keeps all) and tells standard error how many it left out.
template <typename T>
void cap(std::vector<T>& entries, uint64_t limit, std::string_view what) {
  if (limit == 0 || entries.size() <= limit) return;
  write_out(stderr,
            fmt::format("zarn: {} more {} not shown (--limit {})\n", entries.size() - limit, what, limit));
  entries.resize(limit);
}

void print_files(const std::vector<SearchMatch>& matches, const Search& command) {
  std::vector<std::string> files;
  std::set<std::string_view> seen;
  for (const SearchMatch& match : matches) {
    if (seen.insert(match.file).second) files.push_back(match.file);
  }
  cap(files, command.limit, "file(s)");
  if (command.json) {
    write_out(stdout, json::pretty(Json(files)));
    return;
  }
  std::string out;
  for (const std::string& file : files) out += file + "\n";
  write_out(stdout, out);
}

}  // namespace

int search(const Search& command) {
  const fs::path root = working_root();
  const auto index = open_existing_index(root);
  if (!index) {
    write_out(stderr, fmt::format("NOT SEARCHED (no index): {}\n", root.string()));
    return kNotSearched;
  }
  std::vector<SearchMatch> matches = find_search_matches(*index, command.query, command.substring);
  if (command.files_only) {
    print_files(matches, command);
    return 0;
  }
  cap(matches, command.limit, "match(es)");
  if (command.json) {
    Json array = Json::array();
    for (const SearchMatch& match : matches) array.push_back(to_json(match));
    write_out(stdout, json::pretty(array));
    return 0;
  }
  std::string out;
  for (const SearchMatch& match : matches) out += to_text(match);
  write_out(stdout, out);
  return 0;
}

}  // namespace zarn::main::commands
