#pragma once
// Whether the text at a call a server reports shows a call. A server lists among a function's outgoing
// calls a property read, a method value and a function passed as an argument (`weakref.ref(x, self._gone)`),
// none of which calls anything; the text after the callee's name tells them apart. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::lsp {

// A file's text with the start of each line.
class SourceText {
public:
  explicit SourceText(std::string text);
  const std::string& text() const { return text_; }
  size_t lines() const { return line_starts_.size(); }
  // The line without its line break; empty past the end.
  std::string_view line(int64_t number) const;

private:
  std::string text_;
  std::vector<size_t> line_starts_;
};

// Whether a call of an outgoing-calls answer (`{"to", "fromRanges"}`), whose ranges lie in `source`, opens
// a call after the callee's name at one of them at least. A call without ranges, or at a place the text
// does not hold, stands.
bool shows_a_call(const SourceText& source, std::string_view language_id, const Json& call);

}  // namespace zarn::lsp
