#include "base/error.hpp"

#include <cstdio>
#include <cstdlib>

namespace zarn {
namespace {

// Continuation lines of a cause are indented to stand under its first character.
void append_indented(std::string& out, std::string_view text, std::string_view indent) {
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
}

}  // namespace

std::string Error::report() const {
  std::string out = chain_.front();
  if (chain_.size() == 1) return out;
  out += "\n\nCaused by:";
  if (chain_.size() == 2) {
    out += "\n    ";
    append_indented(out, chain_[1], "    ");
    return out;
  }
  for (size_t i = 1; i < chain_.size(); ++i) {
    out += fmt::format("\n{:>5}: ", i - 1);
    append_indented(out, chain_[i], "       ");
  }
  return out;
}

std::string Error::with_causes() const {
  std::string out = chain_.front();
  for (size_t i = 1; i < chain_.size(); ++i) out += ": " + chain_[i];
  return out;
}

std::string with_causes(const std::exception& error) {
  const auto* ours = dynamic_cast<const Error*>(&error);
  return ours ? ours->with_causes() : std::string(error.what());
}

void fatal(std::string_view message) {
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zarn
