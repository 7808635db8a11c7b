#pragma once
// The one glob matcher. A glob must match the whole text it is given: a path relative to some root with "/"
// as separator, unless a caller says otherwise. The options give the flavours that zarn's rule files use:
// exclude and secret patterns, where `*` crosses folders, and ignore files, where it stops at "/".
//
// Syntax: `?` one character; `*` any run; `**` as a whole component ("**/" at the start, "/**/" inside,
// "/**" at the end, or alone) any run of whole folders, none included ("/**" at the end needs the "/", so a
// folder's own path is not below it); `[abc]`, `[a-z]`, `[!a-z]` one character of a class; `{a,b}` one of the
// alternatives (not nested). `**` next to other characters is an ordinary `*`. Matching is case-sensitive.
// A strict flavour refuses `**` beside other characters and long runs of stars.
// The gitignore flavour adds byte-wise matching, literal braces, POSIX classes and long runs of stars.
// A compiled glob is immutable; any thread may match with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::utils {

struct GlobOptions {
  bool literal_separator = false;          // `*`, `?` and classes never match "/"
  bool backslash_escape = false;           // "\" makes the next character ordinary; else it is one itself
  bool unclosed_class_is_literal = false;  // "[" without its "]" is an ordinary character, not an error
  bool bytewise = false;                   // a character is one byte, not one UTF-8 code point
  bool alternatives = true;                // `{a,b}`; else braces are ordinary characters
  bool posix_classes = false;              // `[[:alpha:]]` and the other ASCII classes inside brackets
  bool long_globstars = false;             // three or more stars as a whole component are `**` too
  bool strict_stars = false;               // three or more stars, or `**` beside other characters, are errors
};

class Glob {
public:
  // Throws `Error` "Pattern syntax error near position <byte>: <reason>".
  static Glob compile(std::string_view pattern, GlobOptions options = {});

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

  // One instruction of the compiled automaton; the last one is followed by the accepting state.
  struct Step {
    enum class Kind : uint8_t { literal, any_char, char_class, star, any_run, split };
    Kind kind;
    char32_t literal = 0;
    uint32_t index = 0;  // into `classes_` or `splits_`
  };
  struct CharClass {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };

private:
  friend class GlobCompiler;
  std::string pattern_;
  GlobOptions options_;
  std::vector<Step> steps_;
  std::vector<CharClass> classes_;
  std::vector<std::vector<uint32_t>> splits_;  // the states a split step goes on to, without input
  std::string required_;                       // bytes that every matching text contains, in this order
};

// Matches when any of its globs does.
class GlobSet {
public:
  void add(Glob glob) { globs_.push_back(std::move(glob)); }
  bool empty() const { return globs_.empty(); }
  size_t size() const { return globs_.size(); }
  bool matches(std::string_view text) const;

private:
  std::vector<Glob> globs_;
};

}  // namespace zarn::utils
