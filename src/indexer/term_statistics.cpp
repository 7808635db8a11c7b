#include "indexer/term_statistics.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/time.hpp"
#include "db/sqlite/transaction.hpp"
#include "indexer/embedder.hpp"
#include "utils/top_terms.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

std::vector<embedder::SymbolRow> read_symbol_rows(const db::GraphDb& db) {
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT id, name, signature, docstring, file_path, raw_body FROM nodes");
  std::vector<embedder::SymbolRow> rows;
  while (statement.step()) {
    rows.push_back({statement.text(0), statement.text(1), statement.optional_text(2),
                    statement.optional_text(3), statement.optional_text(4), statement.optional_text(5)});
  }
  return rows;
}

void store_corpus(const db::GraphDb& db, const utils::TfidfCorpus& corpus) {
  db::Transaction tx(db.pool());
  tx->prepare("DELETE FROM tfidf_df").run();
  // In term order, the table's key fills page by page instead of at random.
  std::vector<const std::pair<const std::string, uint64_t>*> terms;
  terms.reserve(corpus.df.size());
  for (const auto& entry : corpus.df) terms.push_back(&entry);
  std::ranges::sort(terms, {}, [](const auto* entry) -> const std::string& { return entry->first; });
  auto insert = tx->prepare("INSERT OR REPLACE INTO tfidf_df (term, df) VALUES (?, ?)");
  for (const auto* entry : terms) insert.bind_all(entry->first, entry->second).run();
  tx->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('tfidf_doc_count', ?)")
      .bind_all(std::to_string(corpus.doc_count))
      .run();
  tx.commit();
}

// Vectors a statement: one statement a row spent as long starting and ending statements as storing.
constexpr size_t kVectorsPerInsert = 100;

std::string insert_vectors_sql(size_t rows) {
  std::string sql = "INSERT OR REPLACE INTO node_embeddings (node_id, vector_json, updated_at) VALUES ";
  for (size_t i = 0; i < rows; ++i) sql.append(i == 0 ? "(?, ?, ?)" : ", (?, ?, ?)");
  return sql;
}

void store_vectors(const db::GraphDb& db, const std::vector<embedder::SymbolRow>& rows,
                   const std::vector<std::string>& vectors) {
  const int64_t now = time::unix_seconds(time::SystemClock::now());
  // In key order, the table's index fills page by page instead of at random.
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::ranges::sort(order, {}, [&](size_t i) -> const std::string& { return rows[i].id; });
  db::Transaction tx(db.pool());
  static const std::string full_insert = insert_vectors_sql(kVectorsPerInsert);
  for (size_t start = 0; start < order.size(); start += kVectorsPerInsert) {
    const size_t count = std::min(kVectorsPerInsert, order.size() - start);
    auto insert = tx->prepare(count == kVectorsPerInsert ? full_insert : insert_vectors_sql(count));
    for (size_t row = 0; row < count; ++row) {
      const size_t i = order[start + row];
      const int base = static_cast<int>(row) * 3;
      insert.bind_unowned(base + 1, rows[i].id).bind_unowned(base + 2, vectors[i]).bind(base + 3, now);
    }
    insert.run();
  }
  tx.commit();
}

}  // namespace

uint64_t rebuild_term_statistics(const db::GraphDb& db) {
  const std::vector<embedder::SymbolRow> rows = read_symbol_rows(db);
  if (rows.empty()) return 0;

  // Only the stored form of each vector is kept, made as the vector is.
  std::vector<std::string> vectors(rows.size());
  const utils::TfidfCorpus corpus = embedder::build_tfidf(
      rows, [&](size_t row, utils::TermMap&& vector) { vectors[row] = utils::top_terms(vector); });

  try {
    store_corpus(db, corpus);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to persist TF-IDF corpus stats: {}", e.what());
  }
  store_vectors(db, rows, vectors);
  return rows.size();
}

}  // namespace zarn::indexer::incremental
