#pragma once
// The V-REF cache: encoded code filed under its content hash, so that the context pipeline can send a
// short reference in place of code it sent before, and the expansion tool can give the code back. The
// daemon's server state keeps one cache for its lifetime; the expansion tool makes one for each request.
// Every operation may run on any thread: the map is split into shards, each behind its own read-write lock,
// and no lock is held longer than one copy or one insert.
//
// The lasting layer, the index database's `vref_cache` table, is not joined yet: entries live in the map
// alone, for the life of the cache.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // How many entries one shard keeps; storing past it drops the shard's oldest entry.
  static constexpr size_t kShardCount = 16;
  static constexpr size_t kEntriesPerShard = 256;

  // Files the texts under the hash, replacing an entry of the same hash. Never fails.
  void store(std::string_view hash, std::string_view encoded_ir, std::string_view ir_json,
             std::string_view session_id);
  // The entry's compact text; none when the hash is not filed. Hashes compare exactly.
  std::optional<std::string> lookup(std::string_view hash) const;
  // The entry's JSON form; none when the hash is not filed.
  std::optional<std::string> get_ir_json(std::string_view hash) const;

private:
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, VrefEntry> entries;
    std::deque<std::string> order;  // hashes in the order they were first stored
  };

  Shard& shard(std::string_view hash);
  const Shard& shard(std::string_view hash) const;
  template <typename Field>
  std::optional<std::string> read(std::string_view hash, Field field) const;

  std::array<Shard, kShardCount> shards_;
};

}  // namespace zarn::ir::vref
