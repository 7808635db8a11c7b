#pragma once
// The values written after sensitive key names, found without the detector: masked by the shield's masking
// and reported by the workspace scan. Pure; any thread.

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarn::shield {

struct ByteRange {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Appends the range of every value that follows a sensitive key name and a ':' or '=', such as the value of
// "db_password = hunter2hunter2" or the token after "Authorization: Bearer". Short values, "undefined" and
// values that look like references or templates (holding '$', '<' or '{') are left out.
void find_key_values(std::string_view text, std::vector<ByteRange>& out);

}  // namespace zarn::shield
