// Opening an index database, and the upkeep that every normal open runs.

#include <functional>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/schema.hpp"
#include "db/graph_db/search_text.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::graph_db";
constexpr std::string_view kSkeletonGeneration = "2";
constexpr std::chrono::milliseconds kMaxLifetime = std::chrono::minutes(30);
// A read-write index serves the daemon's clients, each call holding one connection for its whole answer,
// beside the trace writer and the watcher's re-index: eight let eight agents answer at once where four had
// the fifth wait for a whole answer. Connections open only when asked for and close after a minute idle;
// with each connection's page cache at 32 MB, an index's caches stay within 256 MB together.
constexpr size_t kReadWriteConnections = 8;

// `ZARN_DB_CONNECTION_LIFETIME_MS`, in whole milliseconds above 0, lets a test age connections quickly;
// otherwise each lives its 30 minutes.
std::chrono::milliseconds max_lifetime() {
  const std::optional<std::string> value = platform::get_env("ZARN_DB_CONNECTION_LIFETIME_MS");
  const std::optional<uint64_t> millis = value ? text::parse_unsigned_decimal(*value) : std::nullopt;
  if (!millis || *millis == 0 || *millis > static_cast<uint64_t>(kMaxLifetime.count())) return kMaxLifetime;
  return std::chrono::milliseconds(*millis);
}

PoolOptions read_write_options(const fs::path& path) {
  return {.connection = {.path = path,
                         .read_only = false,
                         .refuse_links = true,
                         .busy_timeout = std::chrono::seconds(10)},
          .max_connections = kReadWriteConnections,
          .idle_timeout = std::chrono::seconds(60),
          .max_lifetime = max_lifetime()};
}

PoolOptions read_only_options(const fs::path& path) {
  return {.connection = {.path = path,
                         .read_only = true,
                         .refuse_links = true,
                         .busy_timeout = std::chrono::seconds(5)},
          .max_connections = 1,
          .idle_timeout = std::chrono::seconds(600),
          .max_lifetime = max_lifetime()};
}

std::optional<std::string> read_skeleton_generation(const GraphDb& db) {
  try {
    return db.connection()->prepare("SELECT value FROM meta WHERE key = 'skeleton_generation'").scalar_text();
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Skeletons rendered by an older generation of the renderer are cleared; they are rendered again on demand.
void clear_stale_skeletons(const GraphDb& db) {
  if (read_skeleton_generation(db) == kSkeletonGeneration) return;
  int64_t cleared = 0;
  try {
    cleared = db.connection()
                  ->prepare(
                      "UPDATE nodes SET skeleton_standard = NULL, skeleton_minimal = NULL\n"
                      "WHERE skeleton_standard IS NOT NULL OR skeleton_minimal IS NOT NULL")
                  .run();
  } catch (const Error&) {
  }
  try {
    db.connection()
        ->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('skeleton_generation', ?)")
        .bind_all(kSkeletonGeneration)
        .run();
  } catch (const Error& e) {
    log::warn(kLogTarget, "Skeleton cache invalidation failed (non-fatal): {}", e.what());
    return;
  }
  if (cleared > 0) {
    log::info(kLogTarget,
              "Cleared {} cached skeletons written by an older generation —{}they rebuild on demand", cleared,
              std::string(18, ' '));
  }
}

// SQLite opens files by name, so the folder is opened first, without following a link (and made when
// missing), and the database is opened by name only while that name still leads to the folder held. Every
// connection of the pool refuses a link in the folder's place or the file's when it opens. A descriptor path
// such as /proc/self/fd/N would gain nothing: SQLite resolves each link in a name to build the names of the
// WAL and shared-memory files, which turns it back into the folder's own path.
void open_folder_checked(const fs::path& path, const std::function<void()>& open) {
  if (!path.has_parent_path()) return open();
  const platform::Folder held = utils::open_folder_of(path, platform::Create::yes);
  open();
  if (!held.still_named())
    throw Error::format("refusing {}: the folder was replaced while the database was being opened",
                        held.path().native());
}

bool in_writable_folder(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return platform::may_write_in(folder);
}

// The pool of a writable index at `path`, its schema brought up to date.
std::unique_ptr<Pool> open_writable(const fs::path& path, const PoolOptions& options) {
  std::unique_ptr<Pool> pool;
  open_folder_checked(path, [&] {
    try {
      pool = std::make_unique<Pool>(options);
    } catch (Error& e) {
      if (!in_writable_folder(path)) {
        throw std::move(e).context(fmt::format(
            "Cannot open DB at {}: its folder cannot be written (read-only), so the index can be read but "
            "not changed",
            path.string()));
      }
      throw std::move(e).context(fmt::format("Cannot open DB at {}", path.string()));
    }
  });
  ensure_schema(*pool);
  return pool;
}

}  // namespace

GraphDb GraphDb::connect(const fs::path& path) {
  return wrap(path, false, open_writable(path, read_write_options(path)));
}

GraphDb GraphDb::connect_scratch(const fs::path& path) {
  PoolOptions options = read_write_options(path);
  options.connection.scratch = true;
  return wrap(path, false, open_writable(path, options));
}

GraphDb GraphDb::open(const fs::path& path) {
  GraphDb db = connect(path);
  clear_stale_skeletons(db);
  try {
    backfill_search_text(db);
  } catch (const Error& e) {
    log::warn(kLogTarget, "search_text backfill failed (non-fatal): {}", e.what());
  }
  return db;
}

GraphDb GraphDb::open_for_reading(const fs::path& path) {
  try {
    return open(path);
  } catch (const Error& e) {
    if (in_writable_folder(path) || !platform::may_read(path)) throw;
    log::warn(kLogTarget, "{} — serving the index read-only", e.what());
  }
  return open_read_only(path);
}

GraphDb GraphDb::open_read_only(const fs::path& path) {
  try {
    return wrap(path, true, std::make_unique<Pool>(read_only_options(path)));
  } catch (Error& e) {
    throw std::move(e).context(fmt::format("Cannot open DB read-only at {}", path.string()));
  }
}

}  // namespace zarn::db
