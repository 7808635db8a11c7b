#include "daemon/health_files.hpp"

#include "base/error.hpp"
#include "config/repo_config.hpp"
#include "db/graph_db/graph_db.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::daemon {
namespace {

constexpr mode_t kMarkerMode = 0644;

}  // namespace

void write_marker(const fs::path& marker) {
  try {
    utils::write_zarn_file(marker.parent_path().parent_path(), marker.filename().native(), "", kMarkerMode);
  } catch (const Error&) {
  }
}

std::string_view health_text(db::DbHealth health) {
  switch (health) {
    case db::DbHealth::Healthy:
      return "Ok";
    case db::DbHealth::Corrupt:
      return "Corrupt";
    case db::DbHealth::Unavailable:
      break;
  }
  return "Inaccessible";
}

std::shared_ptr<db::GraphDb> open_primary_index(const fs::path& root, const fs::path& db_path) {
  config::ZarnConfig config;
  try {
    config = config::load_repo_config(root);
  } catch (const Error&) {
    // The defaults, as for every other reader of a broken configuration.
  }
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(db_path));
  db->set_query_stemming(config.query_stemming);
  return db;
}

}  // namespace zarn::daemon
