#pragma once
// How every budget of an answer counts tokens: four bytes a token, a started one counting whole. A cheap,
// stable stand-in for a model's tokenizer, so that budgets mean the same everywhere.

#include <cstdint>
#include <string_view>

namespace zarn::text {

constexpr uint64_t estimate_tokens(std::string_view text) {
  return (text.size() + 3) / 4;
}

}  // namespace zarn::text
