#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "prose_compress/detect.hpp"

namespace zarn::prose_compress::detect {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kMaxFenceIndent = 3;  // white-space characters before the fence
constexpr size_t kMinFenceLength = 3;

}  // namespace

Fence read_fence(std::string_view line) {
  size_t pos = 0;
  for (size_t indent = 0; pos < line.size(); ++indent) {
    size_t next = pos;
    if (!text::is_whitespace(text::decode(line, next))) break;
    if (indent == kMaxFenceIndent) return {};
    pos = next;
  }
  if (pos == line.size() || (line[pos] != '`' && line[pos] != '~')) return {};
  size_t end = std::min(line.find_first_not_of(line[pos], pos), line.size());
  if (end - pos < kMinFenceLength) return {};
  return {line[pos], end - pos, text::trim(line.substr(end)).empty()};
}

namespace {

// For each line, the first later line that closes a fence opened on it, or kNone. One pass from the last
// line up, keeping for each fence character the closers below that no nearer and longer closer hides.
// Searching each opener's following lines instead would be quadratic on a text of unclosed fences.
std::vector<size_t> find_closers(const std::vector<Fence>& fences) {
  struct Closer {
    size_t line;
    size_t length;
  };
  // Nearest at the back; lengths strictly grow towards the front.
  std::vector<Closer> backticks, tildes;
  std::vector<size_t> closers(fences.size(), kNone);
  for (size_t j = fences.size(); j-- > 0;) {
    const Fence& fence = fences[j];
    if (fence.mark == 0) continue;
    auto& stack = fence.mark == '`' ? backticks : tildes;
    auto long_enough = std::partition_point(stack.begin(), stack.end(),
                                            [&](const Closer& c) { return c.length >= fence.length; });
    if (long_enough != stack.begin()) closers[j] = std::prev(long_enough)->line;
    if (fence.can_close) {
      while (!stack.empty() && stack.back().length <= fence.length) stack.pop_back();
      stack.push_back({j, fence.length});
    }
  }
  return closers;
}

}  // namespace

std::vector<Segment> split_segments(std::string_view text) {
  if (text.empty()) return {};
  if (text.find("```") == kNone && text.find("~~~") == kNone) return {{0, text.size(), SegmentKind::Prose}};

  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  const size_t lines = starts.size();
  auto line_end = [&](size_t j) { return j + 1 < lines ? starts[j + 1] : text.size(); };  // past the '\n'

  std::vector<Fence> fences(lines);
  for (size_t j = 0; j < lines; ++j) {
    size_t end = line_end(j);
    if (end > starts[j] && text[end - 1] == '\n') --end;
    fences[j] = read_fence(text.substr(starts[j], end - starts[j]));
  }
  const std::vector<size_t> closers = find_closers(fences);

  std::vector<Segment> segments;
  size_t prose_start = 0;
  for (size_t j = 0; j < lines;) {
    const size_t k = closers[j];
    if (k == kNone) {
      ++j;
      continue;
    }
    if (starts[j] > prose_start) segments.push_back({prose_start, starts[j], SegmentKind::Prose});
    segments.push_back({starts[j], line_end(k), SegmentKind::CodeBlock});
    prose_start = line_end(k);
    j = k + 1;
  }
  if (prose_start < text.size()) segments.push_back({prose_start, text.size(), SegmentKind::Prose});
  return segments;
}

}  // namespace zarn::prose_compress::detect
