// Runs a compiled glob over a text, keeping the set of live states: time is the text's length times the
// number of steps, whatever the pattern, so no input can make it backtrack.

#include <algorithm>

#include "base/text.hpp"
#include "utils/glob.hpp"

namespace zarn::utils {
namespace {

using Kind = Glob::Step::Kind;

bool in_class(const Glob::CharClass& chars, char32_t c) {
  bool found = std::any_of(chars.ranges.begin(), chars.ranges.end(),
                           [c](const auto& range) { return range.first <= c && c <= range.second; });
  return found != chars.negated;
}

}  // namespace

bool Glob::matches(std::string_view text) const {
  // Most texts lack the literal run that every match contains: a substring search settles them.
  if (text.find(required_) == std::string_view::npos) return false;
  const size_t accept = steps_.size();
  std::vector<char> live(accept + 1, 0);
  std::vector<char> next(accept + 1, 0);

  // Marks `state` and every state that it reaches without consuming a character.
  auto enter = [&](auto& self, std::vector<char>& set, size_t state) -> void {
    if (set[state]) return;
    set[state] = 1;
    if (state == accept) return;
    const Step& step = steps_[state];
    if (step.kind == Kind::split) {
      for (uint32_t target : splits_[step.index]) self(self, set, target);
    } else if (step.kind == Kind::star || step.kind == Kind::any_run) {
      self(self, set, state + 1);
    }
  };

  enter(enter, live, 0);
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = options_.bytewise ? static_cast<unsigned char>(text[pos++]) : text::decode(text, pos);
    const bool crosses = c == '/' && options_.literal_separator;
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t state = 0; state < accept; ++state) {
      if (!live[state]) continue;
      const Step& step = steps_[state];
      size_t to = accept + 1;
      switch (step.kind) {
        case Kind::literal:
          to = c == step.literal ? state + 1 : to;
          break;
        case Kind::any_char:
          to = crosses ? to : state + 1;
          break;
        case Kind::char_class:
          to = !crosses && in_class(classes_[step.index], c) ? state + 1 : to;
          break;
        case Kind::star:
          to = crosses ? to : state;
          break;
        case Kind::any_run:
          to = state;
          break;
        case Kind::split:
          break;
      }
      if (to <= accept) enter(enter, next, to), any = true;
    }
    if (!any) return false;
    live.swap(next);
  }
  return live[accept] != 0;
}

bool GlobSet::matches(std::string_view text) const {
  return std::any_of(globs_.begin(), globs_.end(), [text](const Glob& glob) { return glob.matches(text); });
}

}  // namespace zarn::utils
