#include "ir/vref.hpp"

#include <functional>
#include <mutex>

#include "base/time.hpp"

namespace zarn::ir::vref {

VrefCache::Shard& VrefCache::shard(std::string_view hash) {
  return shards_[std::hash<std::string_view>{}(hash) % kShardCount];
}

const VrefCache::Shard& VrefCache::shard(std::string_view hash) const {
  return shards_[std::hash<std::string_view>{}(hash) % kShardCount];
}

void VrefCache::store(std::string_view hash, std::string_view encoded_ir, std::string_view ir_json,
                      std::string_view session_id) {
  VrefEntry entry{.encoded_ir = std::string(encoded_ir),
                  .ir_json = std::string(ir_json),
                  .session_id = std::string(session_id),
                  .created_at = time::unix_seconds(time::SystemClock::now())};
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
  return read(hash, &VrefEntry::encoded_ir);
}

std::optional<std::string> VrefCache::get_ir_json(std::string_view hash) const {
  return read(hash, &VrefEntry::ir_json);
}

}  // namespace zarn::ir::vref
