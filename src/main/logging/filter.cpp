#include "main/logging/filter.hpp"

#include <array>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::main::logging {
namespace {

constexpr std::array<std::string_view, 6> kLevelWords = {"off", "error", "warn", "info", "debug", "trace"};
constexpr std::string_view kBadLevel =
    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", "
    "\"trace\", or a number 0-5";
constexpr std::string_view kBadDirective = "invalid filter directive";
// Every target of this program begins with this.
constexpr std::string_view kProgramTargets = "zarn_core";

std::optional<uint8_t> parse_level(std::string_view word) {
  for (size_t i = 0; i < kLevelWords.size(); ++i) {
    if (text::equals_ignore_ascii_case(word, kLevelWords[i])) return static_cast<uint8_t>(i);
    if (word.size() == 1 && word[0] == static_cast<char>('0' + i)) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

// Module paths: word characters, "::", "-" and ".".
bool is_target(std::string_view s) {
  if (s.empty()) return false;
  for (size_t pos = 0; pos < s.size();) {
    char32_t c = text::decode(s, pos);
    if (!(text::is_alphanumeric(c) || c == '_' || c == ':' || c == '-' || c == '.')) return false;
  }
  return true;
}

// A bare word taken as a target that no event of ours can have, as a misspelt level is.
bool matches_no_target(const Directive& directive, std::string_view piece) {
  const std::string_view target = directive.target;
  return piece.find('=') == std::string_view::npos && !target.empty() &&
         !target.starts_with(kProgramTargets) && !kProgramTargets.starts_with(target);
}

}  // namespace

Directive parse_directive(std::string_view piece) {
  size_t equals = piece.find('=');
  if (equals == std::string_view::npos) {
    if (auto level = parse_level(piece)) return {"", *level};
    if (is_target(piece)) return {std::string(piece), static_cast<uint8_t>(log::Level::trace)};
    throw Error(std::string(kBadDirective));
  }
  std::string_view target = piece.substr(0, equals);
  if (!is_target(target)) throw Error(std::string(kBadDirective));
  auto level = parse_level(piece.substr(equals + 1));
  if (!level) throw Error(std::string(kBadLevel));
  return {std::string(target), *level};
}

std::optional<Filter> Filter::parse_strict(std::string_view text) {
  std::vector<Directive> directives;
  for (std::string_view piece : text::split(text, ',')) {
    if (piece.empty()) continue;
    try {
      directives.push_back(parse_directive(piece));
    } catch (const Error&) {
      return std::nullopt;
    }
  }
  return Filter(std::move(directives));
}

Filter Filter::parse_lenient(std::string_view text, std::vector<std::string>& warnings) {
  std::vector<Directive> directives;
  for (std::string_view piece : text::split(text, ',')) {
    if (piece.empty()) continue;
    try {
      directives.push_back(parse_directive(piece));
    } catch (const Error& e) {
      warnings.push_back(fmt::format("ignoring `{}`: {}", piece, e.message()));
      continue;
    }
    if (matches_no_target(directives.back(), piece)) {
      warnings.push_back(fmt::format(
          "`{}` is not a log level (off, error, warn, info, debug, trace or 0-5); it was taken as a target "
          "filter, which matches none of zarn's targets",
          piece));
    }
  }
  return Filter(std::move(directives));
}

bool Filter::allows(log::Level level, std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& d : directives_) {
    // Longer targets are more specific; of equal ones the later wins.
    if (target.starts_with(d.target) && (!best || d.target.size() >= best->target.size())) best = &d;
  }
  return best && static_cast<uint8_t>(level) <= best->level;
}

}  // namespace zarn::main::logging
