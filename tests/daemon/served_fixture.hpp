#pragma once
// A served repository for the daemon's passes: a folder of files, its index built from them, and the served
// list that holds it as entry 0.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/full_index.hpp"
#include "socket_server/state.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::testing {

inline std::shared_ptr<db::GraphDb> index_folder(const fs::path& root) {
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn" / "index.db"));
  indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(root, db));
  return db;
}

inline socket_server::SharedRepos served(std::vector<socket_server::ServedRepo> repos) {
  return std::make_shared<socket_server::Locked<std::vector<socket_server::ServedRepo>>>(std::move(repos));
}

// Whether entry `index` of the list has `file` in its index.
inline bool indexed(const socket_server::SharedRepos& repos, std::string_view file, size_t index = 0) {
  return db::get_file_hash(*repos->read().at(index).db, file).has_value();
}

// The daemon's own messages at `level`, in order, without those of the indexer it runs.
inline std::vector<std::string> daemon_messages(const LogCapture& logs, log::Level level) {
  std::vector<std::string> out;
  for (const LogCapture::Record& r : logs.records()) {
    if (r.level == level && r.target == "zarn_core_lib::daemon") out.push_back(r.message);
  }
  return out;
}

}  // namespace zarn::testing
