#include "support/damaged_file.hpp"

#include <fmt/core.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "db/sqlite/connection.hpp"

namespace zarn::testing {
namespace {

struct Layout {
  int64_t page_size = 0;
  std::vector<int64_t> leaves;  // of the table asked for, in tree order
};

Layout fold_log_and_read_layout(const fs::path& db_path, std::string_view table) {
  db::Connection connection(db::ConnectionOptions{.path = db_path, .create = false});
  connection.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  Layout layout;
  layout.page_size = connection.prepare_once("PRAGMA page_size").scalar_integer().value_or(4096);
  if (table.empty()) return layout;
  db::Statement leaves =
      connection.prepare_once("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path");
  leaves.bind(1, table);
  while (leaves.step()) layout.leaves.push_back(leaves.integer(0));
  return layout;
}

}  // namespace

void overwrite_middle_pages(const fs::path& db_path, std::string_view table, int pages) {
  const Layout layout = fold_log_and_read_layout(db_path, table);
  if (static_cast<int64_t>(layout.leaves.size()) < pages + 2) {
    throw Error::format("{} has {} leaf pages: too few to damage {} in the middle", table,
                        layout.leaves.size(), pages);
  }
  std::fstream file(db_path, std::ios::in | std::ios::out | std::ios::binary);
  const size_t first = (layout.leaves.size() - static_cast<size_t>(pages)) / 2;
  for (size_t i = first; i < first + static_cast<size_t>(pages); ++i) {
    file.seekp((layout.leaves[i] - 1) * layout.page_size);
    file << std::string(static_cast<size_t>(layout.page_size), 'Z');
  }
}

void truncate_file(const fs::path& db_path, double fraction) {
  fold_log_and_read_layout(db_path, "");
  fs::resize_file(db_path, static_cast<uintmax_t>(static_cast<double>(fs::file_size(db_path)) * fraction));
}

}  // namespace zarn::testing
