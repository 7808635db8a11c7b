// Reads gitignore lines the way git does: a byte-order mark skipped, "\r" before "\n" dropped, trailing
// spaces cut unless the last is escaped, and each pattern split into a literal start and a glob remainder,
// so that "**" directly after that start spans folders exactly as it does in git.

#include "utils/walker/ignore_rules.hpp"

#include "base/error.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kWildcards = "*?[\\";

// The remainder after the literal start: no `{}` alternatives and bytes, not code points, as in git.
constexpr GlobOptions kPathGlob{.literal_separator = true,
                                .backslash_escape = true,
                                .bytewise = true,
                                .alternatives = false,
                                .posix_classes = true,
                                .long_globstars = true};
constexpr GlobOptions kNameGlob{
    .backslash_escape = true, .bytewise = true, .alternatives = false, .posix_classes = true};

std::string_view trim_trailing_spaces(std::string_view line) {
  size_t keep = 0;  // the length up to the last character that is not an unescaped trailing space
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (line[i] == '\\' && ++i == line.size()) return line;  // a dangling "\" keeps everything
    keep = i + 1;
  }
  return line.substr(0, keep);
}

std::optional<IgnoreRule> parse_rule(std::string_view pattern) {
  IgnoreRule rule;
  if (pattern.starts_with('!')) rule.negated = true, pattern.remove_prefix(1);
  if (pattern.ends_with('/')) rule.folders_only = true, pattern.remove_suffix(1);
  rule.name_only = pattern.find('/') == std::string_view::npos;
  if (!rule.name_only && pattern.starts_with('/')) pattern.remove_prefix(1);
  if (pattern.empty()) return std::nullopt;

  const size_t wildcard = pattern.find_first_of(kWildcards);
  if (wildcard == std::string_view::npos) {
    rule.literal = std::string(pattern);
    return rule;
  }
  if (rule.name_only && wildcard == 0 && pattern[0] == '*' &&
      pattern.find_first_of(kWildcards, 1) == std::string_view::npos) {
    rule.ends_with = true;
    rule.literal = std::string(pattern.substr(1));
    return rule;
  }
  try {
    if (rule.name_only) {
      rule.rest = Glob::compile(pattern, kNameGlob);
    } else {
      rule.literal = std::string(pattern.substr(0, wildcard));
      rule.rest = Glob::compile(pattern.substr(wildcard), kPathGlob);
    }
  } catch (const Error&) {
    return std::nullopt;  // git never matches a broken pattern
  }
  return rule;
}

}  // namespace

bool IgnoreRule::matches(std::string_view relative, std::string_view name) const {
  if (name_only) {
    if (ends_with) return name.ends_with(literal);
    return rest ? rest->matches(name) : name == literal;
  }
  if (!relative.starts_with(literal)) return false;
  return rest ? rest->matches(relative.substr(literal.size())) : relative.size() == literal.size();
}

IgnoreRules IgnoreRules::parse(std::string_view text) {
  IgnoreRules rules;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    if (auto rule = parse_rule(trim_trailing_spaces(line))) rules.rules_.push_back(std::move(*rule));
  }
  return rules;
}

std::optional<bool> IgnoreRules::decide(std::string_view relative, std::string_view name,
                                        bool is_folder) const {
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->folders_only && !is_folder) continue;
    if (rule->matches(relative, name)) return !rule->negated;
  }
  return std::nullopt;
}

}  // namespace zarn::utils
