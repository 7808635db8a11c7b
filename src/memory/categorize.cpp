#include <array>

#include "base/text.hpp"
#include "memory/correlator.hpp"

namespace zarn::memory {
namespace {

struct CategoryWords {
  std::string_view category;
  std::array<std::string_view, 4> words;  // empty ones match nothing
};

// Tried in this order; the first group with a word found as a substring wins.
constexpr std::array<CategoryWords, 7> kCategories{{
    {"testing", {"test", "spec", "mock"}},
    {"security", {"auth", "secret", "token", "password"}},
    {"error_handling", {"error", "catch", "throw", "panic"}},
    {"typing", {"type", "interface", "generic"}},
    {"performance", {"perf", "cache", "optim", "async"}},
    {"dependency", {"import", "require", "depend", "package"}},
    {"refactor", {"refactor", "rename", "extract", "move"}},
}};

}  // namespace

std::optional<std::string_view> categorize(std::string_view content, std::string_view symbol_fqns) {
  const std::string text = text::to_lower(content) + " " + text::to_lower(symbol_fqns);
  for (const CategoryWords& group : kCategories) {
    for (std::string_view word : group.words) {
      if (!word.empty() && text.find(word) != std::string::npos) return group.category;
    }
  }
  return std::nullopt;
}

}  // namespace zarn::memory
