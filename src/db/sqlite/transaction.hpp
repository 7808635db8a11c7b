#pragma once
// A write transaction on the calling thread's connection of a pool. The outermost one begins with BEGIN
// IMMEDIATE, which takes the write lock at once and so waits out the busy timeout instead of failing later
// on an upgrade; one opened while the thread is already inside a transaction joins it as a savepoint, so
// writers compose into their caller's transaction. Without `commit`, the work is rolled back. Used on the
// thread that opened it.

#include "db/sqlite/pool.hpp"

namespace zarn::db {

class Transaction {
public:
  explicit Transaction(Pool& pool);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Connection& operator*() const { return *lease_; }
  Connection* operator->() const { return &*lease_; }

  // Commits, or releases the savepoint of a joined transaction; the caller's commit then makes it durable.
  // Throws `DbError`; the destructor then rolls back.
  void commit();
  bool joined() const { return joined_; }

private:
  void rollback() noexcept;

  Lease lease_;
  int depth_;  // 1 for the thread's outermost `Transaction`
  bool joined_;
  size_t actions_before_;
  bool done_ = false;
};

}  // namespace zarn::db
