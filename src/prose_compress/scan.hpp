#pragma once
// The one building block of the hand-written patterns of this module: a run of characters of one class.
// Every scan is a sequence of such runs, so that none looks at a byte more than a few times. Any thread.

#include <cstddef>
#include <string_view>

#include "base/text.hpp"

namespace zarn::prose_compress {

// The end of the run of characters, decoded from UTF-8, that `accept` takes, starting at byte `pos`.
template <typename Accept>
size_t span_chars(std::string_view s, size_t pos, Accept accept) {
  while (pos < s.size()) {
    size_t next = pos;
    if (!accept(text::decode(s, next))) break;
    pos = next;
  }
  return pos;
}

}  // namespace zarn::prose_compress
