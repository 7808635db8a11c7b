#pragma once
// The index databases of the repositories one server answers for, opened on first use, shared between
// requests and closed least-recently-used-first beyond a set number. Pinned repositories are never evicted.
// Any thread; one mutex serialises every operation, the whole of an open included.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

struct RepoRegistration {
  std::string db_path;

  bool operator==(const RepoRegistration&) const = default;
};

class RepoCache {
public:
  // A capacity of 0 counts as 1.
  RepoCache(std::unordered_map<std::string, RepoRegistration> registry,
            std::unordered_set<std::string> pinned, size_t capacity);

  // The alias's database, opened (and migrated) when not open yet; null when the alias is not registered.
  // A failed open throws and leaves the cache as it was. An evicted handle stays usable by its holders.
  std::shared_ptr<GraphDb> get_or_open(std::string_view alias);
  // Sorted, for a stable listing.
  std::vector<std::string> list_aliases() const;
  std::optional<RepoRegistration> lookup(std::string_view alias) const;
  // The open aliases, most recently used first.
  std::vector<std::string> open_aliases() const;
  size_t capacity() const { return capacity_; }
  size_t registered_count() const;

private:
  void touch(const std::string& alias);
  void evict_beyond_capacity();

  const std::unordered_set<std::string> pinned_;
  const size_t capacity_;
  mutable std::mutex mutex_;
  const std::unordered_map<std::string, RepoRegistration> registry_;
  std::unordered_map<std::string, std::shared_ptr<GraphDb>> open_;
  std::deque<std::string> recency_;  // most recent first; exactly the aliases of `open_`
};

}  // namespace zarn::db
