#pragma once
// The V-REF cache: encoded code filed under its content hash, so that the context pipeline can send a
// short reference in place of code it sent before, and the expansion tool can give the code back. The
// daemon's server state keeps one cache for its lifetime; the expansion tool makes one for each request.
// Every operation may run on any thread: the map is split into shards, each behind its own read-write lock,
// and no lock is held longer than one copy or one insert.
//
// The lasting layer is the index database's `vref_cache` table: every store is written through, and a
// lookup the map cannot answer reads the table (and fills the map). The map is bounded; the table is not.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarn::db {
class GraphDb;
}

namespace zarn::ir::vref {

struct VrefEntry {
  std::string encoded_ir;  // the compact text the context pipeline rendered
  std::string ir_json;     // the record's JSON form; empty when writing it failed
  std::string session_id;
  int64_t created_at = 0;  // whole seconds since 1970-01-01 UTC
  int32_t hit_count = 0;   // stored as 0, never raised
};

class VrefCache {
public:
  // `db` backs the map and must outlive the cache; none keeps entries in the map alone.
  explicit VrefCache(const db::GraphDb* db = nullptr) : db_(db) {}

  // How many entries one shard keeps; storing past it drops the shard's oldest entry.
  static constexpr size_t kShardCount = 16;
  static constexpr size_t kEntriesPerShard = 256;

  // Files the texts under the hash, replacing an entry of the same hash, in the map and in the table. Never
  // throws: a failed insert (a session with no row, a read-only index) leaves the entry in the map only.
  // True when the table took the entry, so that a cache opened later finds it too.
  bool store(std::string_view hash, std::string_view encoded_ir, std::string_view ir_json,
             std::string_view session_id);
  // The entry's compact text; none when the hash is not filed. Hashes compare exactly. An entry found in the
  // table is put into the map. Database errors are thrown.
  std::optional<std::string> lookup(std::string_view hash) const;
  // The entry's JSON form; none when the hash is not filed. Read from the table without filling the map.
  std::optional<std::string> get_ir_json(std::string_view hash) const;
  // The index that backs the map, if any.
  const db::GraphDb* database() const { return db_; }

private:
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, VrefEntry> entries;
    std::deque<std::string> order;  // hashes in the order they were first stored
  };

  // The map is a cache of the table: filling it changes nothing a caller can see.
  void remember(std::string_view hash, VrefEntry entry) const;
  Shard& shard(std::string_view hash) const;
  template <typename Field>
  std::optional<std::string> read(std::string_view hash, Field field) const;

  const db::GraphDb* db_;
  mutable std::array<Shard, kShardCount> shards_;
};

}  // namespace zarn::ir::vref
