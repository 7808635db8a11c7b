#include "shield/mask.hpp"

#include <algorithm>
#include <iterator>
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

std::vector<ByteRange> detector_secrets(std::string_view text, bool skip_entropy) {
  std::vector<ByteRange> ranges;
  for (const RawFinding& f : detect_secrets(text, skip_entropy)) {
    if (is_secret(f.kind)) ranges.push_back(ByteRange{f.start, f.end()});
  }
  return ranges;
}

// A secret holds no blank or quote. A match over code that does (credentials read from "http://%s:" up to
// a decorator's "@" lines below) is made of code; a literal that holds a secret is searched on its own.
bool is_one_token(std::string_view found) {
  return found.find_first_of(" \t\r\n\f\v\"'`") == std::string_view::npos;
}

// A private key block found in code ends with its END boundary: the detector's reach past it would take in
// the code that follows (a closing quote, the next statement).
ByteRange up_to_key_end(std::string_view code, ByteRange block) {
  constexpr std::string_view kEnd = "-----END ";
  constexpr std::string_view kDashes = "-----";
  const std::string_view text = code.substr(0, block.end);
  const size_t end_word = text.find(kEnd, block.start);
  if (end_word == text.npos) return block;
  const size_t dashes = text.find(kDashes, end_word + kEnd.size());
  if (dashes != text.npos) block.end = dashes + kDashes.size();
  return block;
}

// Whether `at` lies in one of `sorted`, ordered by start; ranges of one text's literals never overlap.
bool starts_inside(const std::vector<ByteRange>& sorted, size_t at) {
  auto after = std::upper_bound(sorted.begin(), sorted.end(), at,
                                [](size_t pos, const ByteRange& r) { return pos < r.start; });
  return after != sorted.begin() && at < std::prev(after)->end;
}

// The mask of the secret without its line feeds, then the line feeds.
void append_mask(std::string& out, std::string_view secret) {
  std::string flat;
  flat.reserve(secret.size());
  size_t feeds = 0;
  for (char c : secret) {
    if (c == '\n') {
      ++feeds;
    } else {
      flat += c;
    }
  }
  out += mask_text(flat);
  out.append(feeds, '\n');
}

std::string mask_ranges(std::string_view text, std::vector<ByteRange> ranges) {
  if (ranges.empty()) return std::string(text);
  std::string masked;
  masked.reserve(text.size());
  size_t cursor = 0;
  for (const ByteRange& r : merge(std::move(ranges))) {
    masked += text.substr(cursor, r.start - cursor);
    append_mask(masked, text.substr(r.start, r.end - r.start));
    cursor = r.end;
  }
  masked += text.substr(cursor);
  return masked;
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
  std::vector<ByteRange> ranges = detector_secrets(text, false);
  find_key_values(text, ranges);
  return mask_ranges(text, std::move(ranges));
}

std::string mask_code_secrets(std::string_view code, std::vector<ByteRange> literals) {
  std::vector<ByteRange> ranges;
  for (const RawFinding& f : detect_secrets(code, true)) {
    if (f.kind == FindingKind::PrivateKey) {
      ranges.push_back(up_to_key_end(code, {f.start, f.end()}));
    } else if (is_secret(f.kind) && is_one_token(code.substr(f.start, f.len))) {
      ranges.push_back({f.start, f.end()});
    }
  }
  for (const ByteRange& literal : literals) {
    if (literal.start >= literal.end || literal.end > code.size()) continue;
    for (ByteRange found : detector_secrets(code.substr(literal.start, literal.end - literal.start), false)) {
      ranges.push_back({literal.start + found.start, literal.start + found.end});
    }
  }
  std::vector<ByteRange> values;
  find_key_values(code, values);
  std::sort(literals.begin(), literals.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  for (const ByteRange& value : values) {
    if (starts_inside(literals, value.start)) ranges.push_back(value);
  }
  return mask_ranges(code, std::move(ranges));
}

}  // namespace zarn::shield
