#include "db/sqlite/transaction.hpp"

#include <fmt/core.h>

#include <string>

#include "base/log.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::db::pool";

std::string savepoint(int depth) {
  return fmt::format("zarn_savepoint_{}", depth);
}

}  // namespace

Transaction::Transaction(Pool& pool) : lease_(pool.acquire()) {
  detail::Holding& holding = *lease_.holding_;
  depth_ = holding.transaction_depth + 1;
  // A transaction that the caller began with SQL of its own is joined too; its commit is the caller's.
  joined_ = depth_ > 1 || lease_->in_transaction();
  lease_->execute(joined_ ? "SAVEPOINT " + savepoint(depth_) : std::string("BEGIN IMMEDIATE"));
  holding.transaction_depth = depth_;
  actions_before_ = holding.after_commit.size();
}

Transaction::~Transaction() {
  if (!done_) rollback();
}

void Transaction::commit() {
  detail::Holding& holding = *lease_.holding_;
  lease_->execute(joined_ ? "RELEASE " + savepoint(depth_) : std::string("COMMIT"));
  done_ = true;
  holding.transaction_depth = depth_ - 1;
  if (depth_ > 1) return;
  auto actions = std::move(holding.after_commit);
  holding.after_commit.clear();
  for (auto& action : actions) action();
}

void Transaction::rollback() noexcept {
  detail::Holding& holding = *lease_.holding_;
  holding.transaction_depth = depth_ - 1;
  holding.after_commit.resize(actions_before_);
  try {
    if (!joined_) {
      // SQLite may have rolled back already (after a full disk, for one); then there is nothing to undo.
      if (lease_->in_transaction()) lease_->execute("ROLLBACK");
    } else {
      lease_->execute("ROLLBACK TO " + savepoint(depth_) + "; RELEASE " + savepoint(depth_));
    }
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "rollback failed: {}", e.what());
  }
}

}  // namespace zarn::db
