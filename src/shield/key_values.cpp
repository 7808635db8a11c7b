#include "shield/key_values.hpp"

#include <array>
#include <string>

#include "base/text.hpp"

namespace zarn::shield {
namespace {

// Searched in this order, case-insensitively; each also matches as the start of a longer name.
constexpr std::array<std::string_view, 11> kSensitiveKeys = {
    "password", "passwd",     "secret",      "token",      "api_key", "apikey",
    "api-key",  "credential", "private_key", "access_key", "auth"};
constexpr size_t kMinValueBytes = 8;
constexpr std::string_view kBearer = "bearer";
constexpr std::string_view kUndefined = "undefined";
constexpr std::string_view kValueEnds = "\t\n\f\r \"'),;\\}";
constexpr std::string_view kNotInValues = "$<{";

bool is_name_byte(char c) {
  return text::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}
bool is_value_end(char c) {
  return kValueEnds.find(c) != kValueEnds.npos;
}
bool is_not_in_value(char c) {
  return kNotInValues.find(c) != kNotInValues.npos;
}

// The first byte at or after a position that `stop` accepts. Asked with positions that only grow, it answers
// from memory while the position stays short of the last answer, which keeps a whole pass linear.
class Seeker {
public:
  Seeker(std::string_view s, bool (*stop)(char)) : s_(s), stop_(stop) {}
  size_t operator()(size_t from) {
    if (from < from_ || from > found_) {
      for (found_ = from; found_ < s_.size() && !stop_(s_[found_]);) ++found_;
    }
    from_ = from;
    return found_;
  }

private:
  std::string_view s_;
  bool (*stop_)(char);
  size_t from_ = 1;  // empty memory: from_ > found_
  size_t found_ = 0;
};

size_t skip(std::string_view s, size_t pos, std::string_view bytes) {
  while (pos < s.size() && bytes.find(s[pos]) != bytes.npos) ++pos;
  return pos;
}

}  // namespace

void find_key_values(std::string_view text, std::vector<ByteRange>& out) {
  const std::string lower = text::ascii_to_lower(text);
  for (std::string_view key : kSensitiveKeys) {
    Seeker name_end(lower, [](char c) { return !is_name_byte(c); });
    Seeker value_end(lower, is_value_end);
    Seeker not_in_value(lower, is_not_in_value);
    size_t last_name_end = std::string::npos;
    for (size_t at = lower.find(key); at != lower.npos; at = lower.find(key, at + key.size())) {
      if (at > 0 && text::is_ascii_alnum(static_cast<unsigned char>(lower[at - 1]))) continue;
      // Occurrences inside one longer name, as in "token_secret_token", share its value.
      size_t pos = name_end(at + key.size());
      if (pos == last_name_end || pos == lower.size()) continue;
      last_name_end = pos;
      pos = skip(lower, pos, " \"'\\");  // backslashes too: a key in escaped JSON is still a key
      if (pos == lower.size() || (lower[pos] != ':' && lower[pos] != '=')) continue;
      size_t start = skip(lower, pos + 1, " \"'\\");
      size_t end = value_end(start);
      if (std::string_view(lower).substr(start, end - start) == kBearer) {
        start = skip(lower, end, " ");
        end = value_end(start);
      }
      std::string_view value = std::string_view(lower).substr(start, end - start);
      if (value.size() < kMinValueBytes || not_in_value(start) < end || value == kUndefined) continue;
      out.push_back(ByteRange{start, end});
    }
  }
}

}  // namespace zarn::shield
