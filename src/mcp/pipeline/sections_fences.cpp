#include "mcp/pipeline/sections_fences.hpp"

#include <algorithm>

namespace zarn::mcp::pipeline {
namespace detect = prose_compress::detect;

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kMinFenceLength = 3;

std::string_view line_at(std::string_view text, size_t start) {
  const size_t end = text.find('\n', start);
  return text.substr(start, end == kNone ? kNone : end - start);
}

}  // namespace

OutsideCode::OutsideCode(std::string_view text) : text_(text) {
  for (const detect::Segment& segment : detect::split_segments(text))
    if (segment.kind == detect::SegmentKind::CodeBlock) code_.push_back(segment);
}

bool OutsideCode::in_code(size_t pos) const {
  const auto after = std::ranges::upper_bound(code_, pos, {}, &detect::Segment::start);
  return after != code_.begin() && pos < std::prev(after)->end;
}

size_t OutsideCode::find_line(std::string_view prefix, size_t from) const {
  for (size_t pos = text_.find(prefix, from); pos != kNone; pos = text_.find(prefix, pos + 1)) {
    if ((pos == 0 || text_[pos - 1] == '\n') && !in_code(pos)) return pos;
  }
  return kNone;
}

void close_open_fence(std::string& text) {
  const std::vector<detect::Segment> segments = detect::split_segments(text);
  if (segments.empty() || segments.back().kind != detect::SegmentKind::Prose) return;
  // Every fence line in prose is an opener that no later line closes; the first one holds the rest.
  for (size_t start = segments.back().start; start < text.size();) {
    const std::string_view line = line_at(text, start);
    const detect::Fence fence = detect::read_fence(line);
    if (fence.mark != 0) {
      if (text.back() != '\n') text += '\n';
      text.append(fence.length, fence.mark);
      text += '\n';
      return;
    }
    start += line.size() + 1;
  }
}

std::string code_fence(std::string_view code) {
  size_t longest = 0;
  for (size_t pos = code.find('`'); pos != kNone; pos = code.find('`', pos)) {
    const size_t end = std::min(code.find_first_not_of('`', pos), code.size());
    longest = std::max(longest, end - pos);
    pos = end;
  }
  return std::string(std::max(kMinFenceLength, longest + 1), '`');
}

}  // namespace zarn::mcp::pipeline
