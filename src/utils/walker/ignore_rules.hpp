#pragma once
// The rules of one ignore file in gitignore syntax, and the answer they give for one path. A pattern with a
// "/" before its end is anchored to the file's folder; one without is matched against the last component at
// any depth; a trailing "/" limits it to folders; "!" re-includes; within a file the last matching rule
// wins. A pattern that git would never match (a broken class, a dangling "\") is dropped. Immutable once
// parsed; any thread may match.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/glob.hpp"

namespace zarn::utils {

struct IgnoreRule {
  std::string literal;        // the pattern's wildcard-free start, compared byte for byte
  std::optional<Glob> rest;   // the remainder from the first wildcard; none when there is no wildcard
  bool negated = false;       // "!": re-includes what an earlier rule ignored
  bool folders_only = false;  // a trailing "/"
  bool name_only = false;     // no "/" but a trailing one: matched against the last component
  bool ends_with = false;     // "*literal" on a name: a suffix test, `literal` holding the suffix

  bool matches(std::string_view relative, std::string_view name) const;
};

class IgnoreRules {
public:
  // The text of an ignore file: one pattern a line, "#" comments, trailing spaces cut unless escaped.
  static IgnoreRules parse(std::string_view text);

  bool empty() const { return rules_.empty(); }
  // True: ignored; false: re-included; none: no rule speaks of it. `relative` is the path below the file's
  // folder with "/" separators, `name` its last component.
  std::optional<bool> decide(std::string_view relative, std::string_view name, bool is_folder) const;

private:
  std::vector<IgnoreRule> rules_;
};

}  // namespace zarn::utils
