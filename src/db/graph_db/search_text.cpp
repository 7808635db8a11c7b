#include "db/graph_db/search_text.hpp"

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/tokenizer.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::graph_db";

struct PendingRow {
  std::string id;
  std::string text;
};

}  // namespace

std::string compute_search_text(std::string_view name, const std::optional<std::string>& signature,
                                const std::optional<std::string>& docstring) {
  std::string source(name);
  for (const auto* part : {&signature, &docstring}) {
    if (*part) source.append(" ").append(**part);
  }
  return text::join(tokenize(source), " ");
}

void backfill_search_text(const GraphDb& db) {
  try {
    if (!db.connection()
             ->prepare("SELECT EXISTS(SELECT 1 FROM nodes WHERE search_text IS NULL)")
             .scalar_integer()
             .value_or(0)) {
      return;
    }
  } catch (const Error&) {
    return;
  }
  log::info(kLogTarget, "Back-filling search_text (v6 migration)");
  std::vector<PendingRow> rows;
  {
    auto lease = db.connection();
    auto select =
        lease->prepare("SELECT id, name, signature, docstring FROM nodes WHERE search_text IS NULL");
    while (select.step()) {
      rows.push_back({select.text(0), compute_search_text(select.text_view(1), select.optional_text(2),
                                                          select.optional_text(3))});
    }
  }
  Transaction tx(db.pool());
  auto update = tx->prepare("UPDATE nodes SET search_text = ? WHERE id = ?");
  for (const PendingRow& row : rows) update.bind_all(row.text, row.id).run();
  tx.commit();
  rebuild_fts(db);
}

}  // namespace zarn::db
