#include "graph/query_engine/search/index_reads.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <span>
#include <tuple>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"

namespace zarn::graph::query_engine {
namespace {

// bm25 of the match text with its repeats: `repeat_bm25` reads the phrase order from the second parameter.
constexpr std::string_view kBm25 = "repeat_bm25(nodes_fts, ?2, 10.0, 5.0, 1.0, 2.0, 0.5)";

// The columns of a candidate: everything but the body and the skeletons.
constexpr std::string_view kNarrowColumns =
    "SELECT rowid, id, type, name, fqn, file_path, start_line, end_line, signature, return_type, docstring, "
    "is_exported, is_async, is_test, language FROM nodes WHERE rowid IN (";

// The fewest candidates read from `nodes` at a time, so that a filter that drops many does not read them
// one by one.
constexpr size_t kMinRead = 32;

db::Node narrow_node(const db::Statement& row) {
  return db::Node{.id = row.text(1),
                  .type = row.text(2),
                  .name = row.text(3),
                  .fqn = row.text(4),
                  .file_path = row.text(5),
                  .start_line = static_cast<uint32_t>(row.integer(6)),
                  .end_line = static_cast<uint32_t>(row.integer(7)),
                  .signature = row.optional_text(8),
                  .return_type = row.optional_text(9),
                  .docstring = row.optional_text(10),
                  .is_exported = row.integer(11) != 0,
                  .is_async = row.integer(12) != 0,
                  .is_test = row.integer(13) != 0,
                  .language = row.text(14)};
}

}  // namespace

std::string placeholders(size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list.append(i ? ",?" : "?");
  return list;
}

bool passes(FtsFilter filter, const db::Node& node) {
  switch (filter) {
    case FtsFilter::all:
      return true;
    case FtsFilter::non_test:
      return !node.is_test;
    case FtsFilter::code:
      return node.language != "markdown" && node.language != "json_manifest";
  }
  return true;
}

std::vector<FtsRow> ranked_fts_rows(const db::GraphDb& db, FtsFilter filter, const db::FtsMatch& match,
                                    int64_t limit) {
  if (text::trim(match.text) == "*" || limit <= 0) return {};
  // Every match is scored, but only the best are read from `nodes`: in score order, a run of equal scores
  // at a time, until enough pass the filter. Equal scores go by fqn.
  std::vector<std::pair<double, int64_t>> ranked;  // (bm25, rowid): smaller is better
  {
    auto lease = db.connection();
    auto statement =
        lease->prepare(fmt::format("SELECT rowid, {} FROM nodes_fts WHERE nodes_fts MATCH ?1", kBm25));
    statement.bind(1, match.text);
    statement.bind(2, std::as_bytes(std::span(match.phrase_order)));
    while (statement.step()) ranked.emplace_back(statement.real(1), statement.integer(0));
  }
  std::sort(ranked.begin(), ranked.end());
  const auto wanted = static_cast<size_t>(limit);
  std::vector<FtsRow> rows;
  for (size_t from = 0; from < ranked.size() && rows.size() < wanted;) {
    size_t to = std::min(ranked.size(), from + std::max<size_t>(wanted - rows.size(), kMinRead));
    while (to < ranked.size() && ranked[to].first == ranked[to - 1].first) ++to;
    std::vector<int64_t> rowids;
    rowids.reserve(to - from);
    for (size_t i = from; i < to; ++i) rowids.push_back(ranked[i].second);
    std::unordered_map<int64_t, db::Node> nodes;
    for_each_row_in(
        db, rowids, [](size_t n) { return std::string(kNarrowColumns) + placeholders(n) + ")"; },
        [&](const db::Statement& row) { nodes.emplace(row.integer(0), narrow_node(row)); });
    for (size_t run = from; run < to;) {
      size_t run_end = run + 1;
      while (run_end < to && ranked[run_end].first == ranked[run].first) ++run_end;
      const size_t first = rows.size();
      for (size_t i = run; i < run_end; ++i) {
        auto node = nodes.find(ranked[i].second);
        if (node != nodes.end() && passes(filter, node->second))
          rows.push_back({std::move(node->second), static_cast<float>(-ranked[i].first)});
      }
      std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end(),
                [](const FtsRow& a, const FtsRow& b) { return a.node.fqn < b.node.fqn; });
      run = run_end;
    }
    from = to;
  }
  if (rows.size() > wanted) rows.resize(wanted);
  return rows;
}

std::unordered_map<std::string, db::Node> full_nodes(const db::GraphDb& db,
                                                     const std::vector<std::string>& ids) {
  std::unordered_map<std::string, db::Node> nodes;
  for_each_row_in(
      db, ids,
      [](size_t n) {
        return std::string("SELECT ").append(db::kNodeColumns).append("FROM nodes WHERE id IN (") +
               placeholders(n) + ")";
      },
      [&](const db::Statement& row) {
        db::Node node = db::node_from_row(row);
        std::string id = node.id;
        nodes.emplace(std::move(id), std::move(node));
      });
  return nodes;
}

std::vector<std::string> distinct_names(const db::GraphDb& db) {
  std::vector<std::string> names;
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT DISTINCT name FROM nodes ORDER BY name");
  while (statement.step()) names.push_back(statement.text(0));
  return names;
}

std::vector<db::Node> nodes_named(const db::GraphDb& db, const std::vector<std::string>& names,
                                  int64_t limit) {
  if (limit <= 0) return {};
  // (not exported, length, name, fqn, rowid): the order of the rows, best first.
  using Key = std::tuple<int64_t, int64_t, std::string, std::string, int64_t>;
  std::vector<Key> best;
  for_each_row_in(
      db, names,
      [&](size_t n) {
        return fmt::format(
            "SELECT rowid, is_exported, length(name), name, fqn FROM nodes WHERE name IN ({}) "
            "ORDER BY is_exported DESC, length(name), name, fqn LIMIT {}",
            placeholders(n), limit);
      },
      [&](const db::Statement& row) {
        best.emplace_back(row.integer(1) != 0 ? 0 : 1, row.integer(2), row.text(3), row.text(4),
                          row.integer(0));
      });
  std::sort(best.begin(), best.end());
  if (static_cast<int64_t>(best.size()) > limit) best.resize(static_cast<size_t>(limit));

  std::vector<int64_t> rowids;
  for (const Key& key : best) rowids.push_back(std::get<4>(key));
  std::unordered_map<int64_t, db::Node> by_rowid;
  for_each_row_in(
      db, rowids,
      [](size_t n) {
        return std::string("SELECT rowid AS row_id, ")
                   .append(db::kNodeColumns)
                   .append("FROM nodes WHERE rowid IN (") +
               placeholders(n) + ")";
      },
      [&](const db::Statement& row) { by_rowid.emplace(row.integer(0), db::node_from_row(row)); });
  std::vector<db::Node> nodes;
  for (int64_t rowid : rowids) {
    auto node = by_rowid.find(rowid);
    if (node != by_rowid.end()) nodes.push_back(std::move(node->second));
  }
  return nodes;
}

}  // namespace zarn::graph::query_engine
