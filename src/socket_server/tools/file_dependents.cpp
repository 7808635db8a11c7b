#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lineage.hpp"
#include "parser/node_secrets.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/words.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr int64_t kMaxRelatedFiles = 40;
constexpr size_t kMaxTests = 5;
constexpr size_t kSnippetBytes = 90;
constexpr size_t kCoChangePosition = 3;
constexpr std::string_view kEllipsis = "…";

// The lines of each related file, read once per call and masked as the index masks its texts; empty for a
// file that cannot be read as UTF-8, and for anything but a regular file, which a pipe or a device planted
// under an indexed name would hang or flood.
class LineCache {
public:
  explicit LineCache(fs::path root) : root_(std::move(root)) {}

  const std::vector<std::string>& lines(const std::string& path) {
    auto [it, fresh] = files_.try_emplace(path);
    if (fresh) it->second = read(root_ / path);
    return it->second;
  }

private:
  static std::vector<std::string> read(const fs::path& file) {
    std::optional<std::string> text;
    try {
      text = platform::read_regular_file(file);
    } catch (const std::exception&) {
      return {};
    }
    if (!text || !text::is_valid_utf8(*text)) return {};
    const std::string masked = parser::mask_file_secrets(*text, file.string());
    std::vector<std::string> lines;
    for (std::string_view line : text::split(masked, '\n')) lines.emplace_back(line);
    return lines;
  }

  fs::path root_;
  std::map<std::string, std::vector<std::string>> files_;
};

Json snippet(LineCache& cache, const std::string& path, std::optional<int64_t> line) {
  if (!line || *line < 1) return nullptr;
  const std::vector<std::string>& lines = cache.lines(path);
  if (static_cast<uint64_t>(*line) > lines.size()) return nullptr;
  const std::string_view trimmed = text::trim(lines[static_cast<size_t>(*line - 1)]);
  if (trimmed.empty()) return nullptr;
  if (trimmed.size() <= kSnippetBytes) return std::string(trimmed);
  return std::string(text::truncate_bytes(trimmed, kSnippetBytes)) + std::string(kEllipsis);
}

Json entry(const std::string& file, Json line, Json snippet_text) {
  Json out = Json::object();
  out["file"] = file;
  out["line"] = std::move(line);
  out["snippet"] = std::move(snippet_text);
  return out;
}

// The first partner that is neither related already nor test code, placed fourth (or last).
void add_co_change_partner(const db::GraphDb& db, const std::string& file_path,
                           const std::set<std::string>& seen, Json& dependents) {
  std::vector<db::CoupledFile> partners;
  try {
    partners = db::get_coupled_files(db, file_path);
  } catch (const std::exception&) {
    return;
  }
  auto partner = std::ranges::find_if(partners, [&](const db::CoupledFile& p) {
    return !seen.contains(p.file_path) && !utils::is_test_file(p.file_path);
  });
  if (partner == partners.end()) return;
  Json co_change = entry(partner->file_path, nullptr, nullptr);
  co_change["why"] = "changes with this file";
  const size_t at = std::min(dependents.size(), kCoChangePosition);
  dependents.insert(dependents.begin() + static_cast<ptrdiff_t>(at), std::move(co_change));
}

}  // namespace

Json handle_file_dependents(const ConnectionState& state, const Json& params,
                            const std::optional<std::string>&) {
  Json result = {{"dependents", Json::array()}, {"tests", Json::array()}};
  auto param = params.is_object() ? params.find("file_path") : params.end();
  if (!params.is_object() || param == params.end() || !param->is_string() ||
      param->get_ref<const std::string&>().empty()) {
    return result;
  }
  const std::string& file_path = param->get_ref<const std::string&>();
  const ServedRepo& primary = state.primary();
  std::vector<db::RelatedFile> related;
  try {
    related = db::get_related_files(*primary.db, file_path, kMaxRelatedFiles);
  } catch (const std::exception&) {
  }

  Json& dependents = result["dependents"];
  Json& tests = result["tests"];
  std::set<std::string> seen;
  LineCache cache(primary.root);
  for (const db::RelatedFile& row : related) {
    if (!seen.insert(row.file_path).second) continue;
    if (utils::is_test_file(row.file_path)) {
      if (tests.size() < kMaxTests) tests.push_back(row.file_path);
      continue;
    }
    dependents.push_back(entry(row.file_path, row.line ? Json(*row.line) : Json(nullptr),
                               snippet(cache, row.file_path, row.line)));
  }
  const char* co_change = std::getenv("ZARN_EDIT_HINT_COCHANGE");
  if (co_change != nullptr && std::string_view(co_change) == "1") {
    add_co_change_partner(*primary.db, file_path, seen, dependents);
  }
  return result;
}

}  // namespace zarn::socket_server::tools
