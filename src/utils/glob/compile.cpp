// Turns a glob's text into the steps of a small automaton, with alternatives as splits.

#include <array>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/text.hpp"
#include "utils/glob.hpp"

namespace zarn::utils {
namespace {

using Range = std::pair<char32_t, char32_t>;
struct PosixClass {
  std::string_view name;
  std::array<Range, 4> ranges;  // unused entries are {0, 0}
};
constexpr PosixClass kPosixClasses[] = {
    {"alnum", {{{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}}},
    {"alpha", {{{'A', 'Z'}, {'a', 'z'}}}},
    {"blank", {{{' ', ' '}, {'\t', '\t'}}}},
    {"cntrl", {{{0x01, 0x1F}, {0x7F, 0x7F}}}},
    {"digit", {{{'0', '9'}}}},
    {"graph", {{{'!', '~'}}}},
    {"lower", {{{'a', 'z'}}}},
    {"print", {{{' ', '~'}}}},
    {"punct", {{{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}}},
    {"space", {{{'\t', '\r'}, {' ', ' '}}}},
    {"upper", {{{'A', 'Z'}}}},
    {"xdigit", {{{'0', '9'}, {'A', 'F'}, {'a', 'f'}}}},
};

}  // namespace

class GlobCompiler {
public:
  GlobCompiler(std::string_view pattern, GlobOptions options) : options_(options) {
    for (size_t pos = 0; pos < pattern.size();) {
      offsets_.push_back(pos);
      chars_.push_back(options.bytewise ? static_cast<unsigned char>(pattern[pos++])
                                        : text::decode(pattern, pos));
    }
    offsets_.push_back(pattern.size());
    glob_.pattern_ = std::string(pattern);
    glob_.options_ = options;
  }

  Glob run() && {
    sequence(false);
    if (at_end()) return std::move(glob_);
    throw error("unopened alternate group; missing '{'");
  }

private:
  using Kind = Glob::Step::Kind;

  bool at_end() const { return i_ >= chars_.size(); }
  char32_t peek(size_t ahead = 0) const { return i_ + ahead < chars_.size() ? chars_[i_ + ahead] : 0; }
  bool boundary_before(size_t at) const { return at == 0 || chars_[at - 1] == '/'; }
  bool boundary_after(size_t at) const { return at >= chars_.size() || chars_[at] == '/'; }
  uint32_t here() const { return static_cast<uint32_t>(glob_.steps_.size()); }
  void emit(Kind kind, char32_t literal = 0, uint32_t index = 0) {
    glob_.steps_.push_back({kind, literal, index});
  }
  Error error(std::string_view reason, std::optional<size_t> at = {}) const {
    return Error::format("Pattern syntax error near position {}: {}", offsets_[at.value_or(i_)], reason);
  }

  // Stops at the end, or, inside alternatives, before the "," or "}" that ends one.
  void sequence(bool in_alternatives) {
    while (!at_end()) {
      char32_t c = peek();
      if (in_alternatives && (c == ',' || c == '}')) return;
      if (c == '}' && options_.alternatives) return;  // the caller reports it
      if (c == '{' && options_.alternatives) {
        if (in_alternatives) throw error("nested alternate groups are not allowed");
        alternatives();
      } else if (c == '*') {
        stars();
      } else if (c == '?') {
        emit(Kind::any_char), ++i_;
      } else if (c == '[') {
        char_class();
      } else if (c == '\\' && options_.backslash_escape) {
        if (i_ + 1 >= chars_.size()) throw error("dangling '\\'");
        literal(peek(1), in_alternatives), i_ += 2;
      } else {
        literal(c, in_alternatives), ++i_;
      }
    }
  }

  // A literal outside alternatives is met by every match, and so is a run of them with no other step
  // between: the longest such run is the text every match contains. Only ASCII counts unless the glob is
  // bytewise, because decoding maps an ASCII character to its own byte and to nothing else.
  void literal(char32_t c, bool in_alternatives) {
    const bool joins = run_end_ == here();
    emit(Kind::literal, c);
    if (in_alternatives || (!options_.bytewise && c >= 0x80)) return;
    if (!joins) run_.clear();
    run_.push_back(static_cast<char>(c));
    run_end_ = here();
    if (run_.size() > glob_.required_.size()) glob_.required_ = run_;
  }

  void alternatives() {
    size_t open = i_++;
    uint32_t split = static_cast<uint32_t>(glob_.splits_.size());
    glob_.splits_.emplace_back();
    emit(Kind::split, 0, split);
    std::vector<uint32_t> ends;  // each branch jumps past the group
    while (true) {
      glob_.splits_[split].push_back(here());
      sequence(true);
      if (at_end()) throw error("unclosed alternate group; missing '}'", open);
      ends.push_back(static_cast<uint32_t>(glob_.splits_.size()));
      glob_.splits_.emplace_back();
      emit(Kind::split, 0, ends.back());
      if (chars_[i_++] == '}') break;
    }
    for (uint32_t end : ends) glob_.splits_[end].push_back(here());
  }

  // "**" as a whole component spans folders; any other run of stars is one `*`.
  void stars() {
    size_t start = i_;
    while (peek() == '*') ++i_;
    const size_t run = i_ - start;
    if (options_.strict_stars && run > 2) {
      throw error("wildcards are either regular `*` or recursive `**`", start);
    }
    if (options_.strict_stars && run == 2 && (!boundary_before(start) || !boundary_after(i_))) {
      throw error("recursive wildcards must form a single path component", start);
    }
    const bool globstar = run == 2 || (run > 2 && options_.long_globstars);
    if (!globstar || !boundary_before(start) || !boundary_after(i_)) {
      emit(Kind::star);
      return;
    }
    if (at_end()) {
      emit(Kind::any_run);  // "**" alone, or "/**" at the end (its "/" is written already)
      return;
    }
    ++i_;  // "**/" at the start, or "/**/" inside: nothing, or whole folders each with its "/"
    folders_then_separator();
  }

  void folders_then_separator() {
    uint32_t split = static_cast<uint32_t>(glob_.splits_.size());
    glob_.splits_.emplace_back();
    emit(Kind::split, 0, split);
    glob_.splits_[split].push_back(here());
    emit(Kind::any_run);
    emit(Kind::literal, '/');
    glob_.splits_[split].push_back(here());
  }

  void char_class() {
    size_t open = i_++;
    Glob::CharClass chars;
    if (peek() == '!' || peek() == '^') chars.negated = true, ++i_;
    bool first = true;
    while (!at_end() && (peek() != ']' || first)) {
      first = false;
      if (options_.posix_classes && peek() == '[' && peek(1) == ':' && posix_class(chars)) continue;
      char32_t low = member();
      char32_t high = low;
      if (peek() == '-' && i_ + 1 < chars_.size() && peek(1) != ']') {
        ++i_;
        high = member();
        if (high < low) throw error("invalid range pattern", open);
      }
      chars.ranges.emplace_back(low, high);
    }
    if (at_end()) {
      if (!options_.unclosed_class_is_literal) throw error("unclosed character class; missing ']'", open);
      i_ = open + 1;
      emit(Kind::literal, '[');
      return;
    }
    ++i_;
    emit(Kind::char_class, 0, static_cast<uint32_t>(glob_.classes_.size()));
    glob_.classes_.push_back(std::move(chars));
  }

  // "[:name:]" inside a class, up to the first "]": adds the ASCII ranges of that class. False, having
  // consumed nothing, when no ":" stands before that "]": then "[" is an ordinary member.
  bool posix_class(Glob::CharClass& chars) {
    size_t close = i_ + 2;
    while (close < chars_.size() && chars_[close] != ']') ++close;
    if (close >= chars_.size()) throw error("unclosed character class; missing ']'", i_);
    if (close < i_ + 3 || chars_[close - 1] != ':') return false;
    std::string name;
    for (size_t k = i_ + 2; k + 1 < close; ++k) name.push_back(static_cast<char>(chars_[k]));
    for (const auto& [class_name, ranges] : kPosixClasses) {
      if (name != class_name) continue;
      for (const Range& range : ranges) {
        if (range.second != 0) chars.ranges.push_back(range);
      }
      i_ = close + 1;
      return true;
    }
    throw error("unknown character class name", i_);
  }

  char32_t member() {
    if (peek() == '\\' && options_.backslash_escape && i_ + 1 < chars_.size()) ++i_;
    return chars_[i_++];
  }

  GlobOptions options_;
  std::vector<char32_t> chars_;
  std::vector<size_t> offsets_;  // byte offset of each character, and the length at the end
  size_t i_ = 0;
  std::string run_;  // the literals that end at `run_end_`, with no other step among them
  uint32_t run_end_ = UINT32_MAX;
  Glob glob_;
};

Glob Glob::compile(std::string_view pattern, GlobOptions options) {
  return GlobCompiler(pattern, options).run();
}

}  // namespace zarn::utils
