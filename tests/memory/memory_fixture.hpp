#pragma once
// An index in a temporary folder for agent memory's tests, with a few readers of its rows.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/fixture.hpp"

namespace zarn::memory::testing {

using db::testing::count;
using db::testing::exec;

inline std::string text_of(const db::GraphDb& db, std::string_view sql) {
  return db.connection()->prepare(sql).scalar_text().value_or("<none>");
}

class MemoryTest : public db::testing::IndexTest {};

}  // namespace zarn::memory::testing
