#include "socket_server/prompt/name_scan.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zarn::socket_server {
namespace {

constexpr size_t kRowsPerStem = 60;
constexpr size_t kNamesPerStem = 4;
constexpr size_t kEnoughNames = 11;

struct StemMatches {
  std::vector<int64_t> rowids;     // of the first rows whose name contains the stem
  std::vector<std::string> names;  // the first distinct names among them
};

// One pass over the covering name index, every stem tested against each name.
std::vector<StemMatches> match_names(const db::GraphDb& db, const std::vector<std::string>& stems) {
  std::vector<StemMatches> matches(stems.size());
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT rowid, name FROM nodes INDEXED BY idx_nodes_name ORDER BY name");
  auto full = [](const StemMatches& m) {
    return m.rowids.size() == kRowsPerStem && m.names.size() == kNamesPerStem;
  };
  size_t open = stems.size();
  while (open > 0 && statement.step()) {
    const std::string_view name = statement.text_view(1);
    const std::string lower = text::ascii_to_lower(name);
    for (size_t i = 0; i < stems.size(); ++i) {
      StemMatches& m = matches[i];
      if (full(m) || lower.find(stems[i]) == std::string::npos) continue;
      if (m.rowids.size() < kRowsPerStem) m.rowids.push_back(statement.integer(0));
      if (m.names.size() < kNamesPerStem && (m.names.empty() || m.names.back() != name))
        m.names.emplace_back(name);
      if (full(m)) --open;
    }
  }
  return matches;
}

// The file holding most of the rows, with its count; ties go to the first path.
std::optional<std::pair<std::string, int64_t>> densest_file(const db::GraphDb& db,
                                                            const std::vector<int64_t>& rowids) {
  std::map<std::string, int64_t> per_file;
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT file_path FROM nodes WHERE rowid = ?");
  for (int64_t rowid : rowids) {
    statement.reset();
    if (statement.bind_all(rowid).step()) ++per_file[statement.text(0)];
  }
  auto best = std::ranges::max_element(per_file, {}, [](const auto& entry) { return entry.second; });
  if (best == per_file.end()) return std::nullopt;
  return *best;
}

}  // namespace

StemNames scan_stem_names(const db::GraphDb& db, const std::vector<std::string>& stems) {
  StemNames result;
  std::vector<std::string> names;
  try {
    const std::vector<StemMatches> matches = match_names(db, stems);
    for (size_t i = 0; i < stems.size(); ++i) {
      const std::optional<std::pair<std::string, int64_t>> file = densest_file(db, matches[i].rowids);
      if (!file || file->second <= 1) continue;
      result.clustered.push_back(stems[i]);
      int64_t& count = result.file_counts[file->first];
      count = std::max(count, file->second);
      if (names.size() > kEnoughNames) continue;
      for (const std::string& name : matches[i].names) {
        if (std::ranges::find(names, name) == names.end()) names.push_back(name);
      }
    }
  } catch (const std::exception&) {
    return {};
  }
  if (!names.empty()) result.suggestions = text::join(names, " ");
  return result;
}

}  // namespace zarn::socket_server
