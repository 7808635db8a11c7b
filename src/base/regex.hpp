#pragma once
// Compiled regular expressions over UTF-8 text, the only pattern engine of the program. Patterns are
// Unicode-aware (`\w`, `\d`, `\b` and case folding follow the Unicode properties) and compiled to machine
// code where the platform allows, else interpreted. Offsets are bytes.
//
// Build a pattern on first use, as a function-local `static const Regex`, so that nothing runs before main.
// A `Regex` is immutable once built: any number of threads may match with the same one at once, each with
// match data of its own. Text that is not valid UTF-8 is matched as it stands; an invalid sequence matches
// nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zarn {

struct RegexOptions {
  bool caseless = false;   // Unicode case folding
  bool multiline = false;  // `^` and `$` also at line feeds
  bool dot_all = false;    // `.` also matches a line feed
};

class Regex {
public:
  // A byte range of the subject, end exclusive.
  struct Span {
    size_t start = 0;
    size_t end = 0;
    std::string_view in(std::string_view subject) const { return subject.substr(start, end - start); }
  };

  struct Match {
    Span span;
    // Capture groups 1 to n, in pattern order; empty where a group took no part in the match.
    std::vector<std::optional<Span>> groups;
  };

  // Throws `Error` naming the pattern and the offending offset when the pattern does not compile.
  explicit Regex(std::string_view pattern, RegexOptions options = {});
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // Whether the whole subject matches. Throws `Error` when matching exceeds the engine's limits, as every
  // matching call may.
  bool matches(std::string_view subject) const;
  // Whether the pattern occurs anywhere in the subject.
  bool contains(std::string_view subject) const { return search(subject).has_value(); }
  // The first match that starts at or after byte `from` (a character boundary). The text before `from` still
  // counts for look-behind and `\b`.
  std::optional<Match> search(std::string_view subject, size_t from = 0) const;
  // Every match, left to right, none overlapping. After an empty match the next one may not be empty at the
  // same place, so the scan always moves on by at least one character.
  std::vector<Match> find_all(std::string_view subject) const;

private:
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace zarn
