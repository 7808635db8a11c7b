#include "ir/vref.hpp"

#include <functional>
#include <mutex>

#include "base/error.hpp"
#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"

namespace zarn::ir::vref {

VrefCache::Shard& VrefCache::shard(std::string_view hash) const {
  return shards_[std::hash<std::string_view>{}(hash) % kShardCount];
}

bool VrefCache::store(std::string_view hash, std::string_view encoded_ir, std::string_view ir_json,
                      std::string_view session_id) {
  const int64_t now = time::unix_seconds(time::SystemClock::now());
  remember(hash, VrefEntry{.encoded_ir = std::string(encoded_ir),
                           .ir_json = std::string(ir_json),
                           .session_id = std::string(session_id),
                           .created_at = now});
  if (!db_) return false;
  try {
    db_->connection()
        ->prepare(
            "INSERT OR REPLACE INTO vref_cache (hash, session_id, encoded_ir, ir_json, created_at, "
            "hit_count)\n"
            "             VALUES (?, ?, ?, ?, ?, 0)")
        .bind_all(hash, session_id, encoded_ir, ir_json, now)
        .run();
    return true;
  } catch (const Error&) {
    return false;  // the entry stays in the map; the table is only the lasting copy
  }
}

void VrefCache::remember(std::string_view hash, VrefEntry entry) const {
  Shard& target = shard(hash);
  const std::unique_lock lock(target.mutex);
  const auto [it, inserted] = target.entries.insert_or_assign(std::string(hash), std::move(entry));
  if (!inserted) return;
  target.order.push_back(it->first);
  if (target.order.size() > kEntriesPerShard) {
    target.entries.erase(target.order.front());
    target.order.pop_front();
  }
}

template <typename Field>
std::optional<std::string> VrefCache::read(std::string_view hash, Field field) const {
  const Shard& source = shard(hash);
  const std::shared_lock lock(source.mutex);
  const auto it = source.entries.find(std::string(hash));
  if (it == source.entries.end()) return std::nullopt;
  return it->second.*field;
}

std::optional<std::string> VrefCache::lookup(std::string_view hash) const {
  if (auto hit = read(hash, &VrefEntry::encoded_ir)) return hit;
  if (!db_) return std::nullopt;
  auto connection = db_->connection();
  std::optional<std::string> encoded =
      connection->prepare("SELECT encoded_ir FROM vref_cache WHERE hash = ?").bind_all(hash).scalar_text();
  if (!encoded) return std::nullopt;
  auto row =
      connection->prepare("SELECT session_id, ir_json, created_at, hit_count FROM vref_cache WHERE hash = ?");
  row.bind_all(hash);
  if (row.step()) {
    remember(hash, VrefEntry{.encoded_ir = *encoded,
                             .ir_json = row.text(1),
                             .session_id = row.text(0),
                             .created_at = row.integer(2),
                             .hit_count = static_cast<int32_t>(row.integer(3))});
  }
  return encoded;
}

std::optional<std::string> VrefCache::get_ir_json(std::string_view hash) const {
  if (auto hit = read(hash, &VrefEntry::ir_json)) return hit;
  if (!db_) return std::nullopt;
  return db_->connection()
      ->prepare("SELECT ir_json FROM vref_cache WHERE hash = ?")
      .bind_all(hash)
      .scalar_text();
}

}  // namespace zarn::ir::vref
