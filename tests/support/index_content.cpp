#include "support/index_content.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/connection.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn::testing {

void PrintTo(const IndexContent& content, std::ostream* out) {
  *out << "files: " << text::join(content.files, ", ") << "\nnodes: " << text::join(content.nodes, ", ")
       << "\nedges: " << text::join(content.edges, ", ");
}

std::vector<std::string> drift(const IndexContent& actual, const IndexContent& expected) {
  std::vector<std::string> lines;
  const auto compare = [&](std::vector<std::string> have, std::vector<std::string> want) {
    std::ranges::sort(have);
    std::ranges::sort(want);
    std::vector<std::string> only;
    std::ranges::set_difference(have, want, std::back_inserter(only));
    for (const std::string& line : only) lines.push_back("+ " + line);
    only.clear();
    std::ranges::set_difference(want, have, std::back_inserter(only));
    for (const std::string& line : only) lines.push_back("- " + line);
  };
  compare(actual.files, expected.files);
  compare(actual.nodes, expected.nodes);
  compare(actual.edges, expected.edges);
  return lines;
}

IndexContent read_index(const fs::path& root) {
  return read_index(db::GraphDb::open_read_only(root / ".zarn" / "index.db"));
}

IndexContent read_index(const db::GraphDb& db) {
  auto lease = db.connection();
  IndexContent content;
  db::Statement files = lease->prepare("SELECT file_path, blake3_hash FROM file_cache ORDER BY file_path");
  while (files.step()) content.files.push_back(files.text(0) + " " + files.text(1));
  db::Statement nodes = lease->prepare(
      "SELECT file_path, fqn, type, start_line, end_line FROM nodes ORDER BY file_path, start_line, fqn");
  while (nodes.step()) {
    content.nodes.push_back(fmt::format("{} {} {}:{}-{}", nodes.text(0), nodes.text(1), nodes.text(2),
                                        nodes.integer(3), nodes.integer(4)));
  }
  db::Statement edges = lease->prepare(
      "SELECT s.fqn, t.fqn, e.type, e.call_site_line, e.confidence FROM edge_links e\n"
      "JOIN nodes s ON s.id = e.source_id JOIN nodes t ON t.id = e.target_id");
  while (edges.step()) {
    const std::optional<int64_t> line = edges.optional_integer(3);
    content.edges.push_back(fmt::format("{} -> {} {} {} {:.3f}", edges.text(0), edges.text(1), edges.text(2),
                                        line ? std::to_string(*line) : "-", edges.real(4)));
  }
  std::ranges::sort(content.edges);
  return content;
}

std::string index_integrity(const fs::path& root) {
  db::Connection connection({.path = root / ".zarn" / "index.db", .create = false});
  std::string verdict = connection.prepare_once("PRAGMA integrity_check").scalar_text().value_or("");
  for (std::string_view table : {"nodes_fts", "observations_fts"}) {
    try {
      connection.execute(fmt::format("INSERT INTO {0}({0}) VALUES('integrity-check')", table));
    } catch (const Error& e) {
      verdict += fmt::format("; {}: {}", table, e.what());
    }
  }
  return verdict;
}

IndexContent fresh_index_of(const fs::path& root) {
  TempDir copy;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name == ".git" || name == ".zarn") continue;
    fs::copy(entry.path(), copy.path() / name, fs::copy_options::recursive);
  }
  const ZarnResult full = zarn_run({.args = {"index", copy.path().string()}, .cwd = copy.path()});
  EXPECT_EQ(full.status, 0) << full.err;
  return read_index(copy.path());
}

}  // namespace zarn::testing
