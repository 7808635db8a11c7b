#include "shield/mask.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "shield/detect.hpp"
#include "shield/finding.hpp"
#include "shield/key_values.hpp"

namespace zarn::shield {
namespace {

constexpr size_t kShownHeadChars = 3;
constexpr size_t kShownTailChars = 2;
constexpr size_t kAllHiddenUpToChars = 6;
constexpr std::string_view kHidden = "***";

// Sorted, with every run of overlapping ranges made one and empty ranges dropped.
std::vector<ByteRange> merge(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::vector<ByteRange> merged;
  for (const ByteRange& r : ranges) {
    if (r.start == r.end) continue;
    if (!merged.empty() && r.start < merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

}  // namespace

std::string mask_text(std::string_view text) {
  size_t chars = 0;
  size_t head_end = 0;
  std::array<size_t, kShownTailChars> tail_starts{};  // starts of the last characters, as a ring
  for (size_t pos = 0; pos < text.size(); ++chars) {
    tail_starts[chars % kShownTailChars] = pos;
    text::decode(text, pos);
    if (chars + 1 == kShownHeadChars) head_end = pos;
  }
  if (chars <= kAllHiddenUpToChars) return std::string(chars, '*');
  size_t tail_start = tail_starts[chars % kShownTailChars];  // the oldest of the ring
  std::string masked(text.substr(0, head_end));
  masked += kHidden;
  masked += text.substr(tail_start);
  return masked;
}

std::string mask_secrets(std::string_view text) {
  std::vector<ByteRange> ranges;
  for (const RawFinding& f : detect_secrets(text, false)) {
    if (is_secret(f.kind)) ranges.push_back(ByteRange{f.start, f.end()});
  }
  find_key_values(text, ranges);
  if (ranges.empty()) return std::string(text);

  std::string masked;
  masked.reserve(text.size());
  size_t cursor = 0;
  for (const ByteRange& r : merge(std::move(ranges))) {
    masked += text.substr(cursor, r.start - cursor);
    masked += mask_text(text.substr(r.start, r.end - r.start));
    cursor = r.end;
  }
  masked += text.substr(cursor);
  return masked;
}

}  // namespace zarn::shield
