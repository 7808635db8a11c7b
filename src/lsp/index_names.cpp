#include "lsp/index_names.hpp"

#include "db/graph_db/graph_db.hpp"
#include "lsp/uri.hpp"

namespace zarn::lsp {

const std::vector<IndexNames::Spot>& IndexNames::spots(const std::string& file) {
  auto found = by_file_.find(file);
  if (found != by_file_.end()) return found->second;
  std::vector<Spot> spots;
  auto lease = db_->connection();
  auto statement = lease->prepare(
      "SELECT name, fqn, type, start_line, end_line FROM nodes\n"
      "WHERE file_path = ?1 AND type NOT IN ('file', 'module')");
  statement.bind(1, file);
  while (statement.step()) {
    const int64_t start = statement.integer(3);
    const int64_t end = statement.integer(4);
    spots.push_back(
        {statement.text(0), {statement.text(1), statement.text(2), start - 1, end - 1}, start, end});
  }
  return by_file_.emplace(file, std::move(spots)).first->second;
}

std::optional<IndexNames::Place> IndexNames::at(const std::string& file, int64_t line,
                                                std::string_view name) {
  const std::string_view wanted = short_name(name);
  const int64_t index_line = line + 1;
  const Spot* best = nullptr;
  for (const Spot& spot : spots(file)) {
    if (spot.name != wanted || spot.start_line > index_line || index_line > spot.end_line) continue;
    // The innermost; of equal spans the smaller fqn, so that the answer never depends on row order.
    if (!best || spot.end_line - spot.start_line < best->end_line - best->start_line ||
        (spot.end_line - spot.start_line == best->end_line - best->start_line &&
         spot.place.fqn < best->place.fqn)) {
      best = &spot;
    }
  }
  if (!best) return std::nullopt;
  return best->place;
}

}  // namespace zarn::lsp
