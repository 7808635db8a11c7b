#include "db/repo_cache.hpp"

#include <algorithm>

namespace zarn::db {

RepoCache::RepoCache(std::unordered_map<std::string, RepoRegistration> registry,
                     std::unordered_set<std::string> pinned, size_t capacity)
    : pinned_(std::move(pinned)), capacity_(std::max<size_t>(capacity, 1)), registry_(std::move(registry)) {}

std::shared_ptr<GraphDb> RepoCache::get_or_open(std::string_view alias_view) {
  const std::string alias(alias_view);
  std::lock_guard lock(mutex_);
  auto registration = registry_.find(alias);
  if (registration == registry_.end()) return nullptr;
  if (auto found = open_.find(alias); found != open_.end()) {
    touch(alias);
    return found->second;
  }
  auto db = std::make_shared<GraphDb>(GraphDb::open(registration->second.db_path));
  open_.emplace(alias, db);
  touch(alias);
  evict_beyond_capacity();
  return db;
}

void RepoCache::touch(const std::string& alias) {
  std::erase(recency_, alias);
  recency_.push_front(alias);
}

void RepoCache::evict_beyond_capacity() {
  while (open_.size() > capacity_) {
    auto victim = std::find_if(recency_.rbegin(), recency_.rend(),
                               [&](const std::string& alias) { return !pinned_.contains(alias); });
    if (victim == recency_.rend()) return;
    // Only the cache's reference goes: a request still holding the handle keeps using it.
    open_.erase(*victim);
    recency_.erase(std::next(victim).base());
  }
}

std::vector<std::string> RepoCache::list_aliases() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> aliases;
  for (const auto& [alias, registration] : registry_) aliases.push_back(alias);
  std::sort(aliases.begin(), aliases.end());
  return aliases;
}

std::optional<RepoRegistration> RepoCache::lookup(std::string_view alias) const {
  std::lock_guard lock(mutex_);
  auto found = registry_.find(std::string(alias));
  if (found == registry_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> RepoCache::open_aliases() const {
  std::lock_guard lock(mutex_);
  return {recency_.begin(), recency_.end()};
}

size_t RepoCache::registered_count() const {
  return registry_.size();
}

}  // namespace zarn::db
