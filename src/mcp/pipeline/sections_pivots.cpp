// Cutting the pivot section down to item heads, for the shrink stage that keeps every pivot named.

#include <array>
#include <optional>

#include "base/text.hpp"
#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kItemHead = "### ";
// The pivot headings of the modes, tried in this order; the last is a prefix of the skeleton headings.
constexpr std::array<std::string_view, 3> kPivotHeadings = {"## Pivots\n", "## Pivots (Full Content)\n",
                                                            "## Pivots (Skeletons"};

struct Item {
  std::string_view head;
  std::string_view second;
  std::string_view shown;  // trimmed; empty when no line qualifies
  size_t hidden = 0;
};

std::vector<std::string_view> item_lines(std::string_view item) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < item.size();) {
    size_t end = item.find('\n', start);
    if (end == kNone) end = item.size();
    std::string_view line = item.substr(start, end - start);
    if (end < item.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

Item read_item(std::string_view item) {
  const std::vector<std::string_view> lines = item_lines(item);
  Item out{.head = lines.empty() ? std::string_view() : lines[0]};
  if (lines.size() > 1) out.second = lines[1];
  if (lines.size() > 2) {
    out.hidden = lines.size() - 3;
    for (size_t i = 2; i < lines.size(); ++i) {
      const std::string_view line = text::trim(lines[i]);
      if (!line.empty() && !line.starts_with("```") && !line.starts_with("//")) {
        out.shown = line;
        break;
      }
    }
  }
  return out;
}

// The fence that the lines leave open, if any.
std::optional<prose_compress::detect::Fence> open_fence(std::initializer_list<std::string_view> lines) {
  std::optional<prose_compress::detect::Fence> open;
  for (std::string_view line : lines) {
    const prose_compress::detect::Fence fence = prose_compress::detect::read_fence(line);
    if (fence.mark == 0) continue;
    if (!open) {
      open = fence;
    } else if (fence.mark == open->mark && fence.length >= open->length && fence.can_close) {
      open.reset();
    }
  }
  return open;
}

void write_item(std::string& out, const Item& item) {
  const std::vector<std::string_view> words = text::split_whitespace(item.head);
  const std::string_view name = words.empty() ? item.head : words.front();
  out.append(kItemHead).append(item.head) += '\n';
  if (!item.second.empty()) out.append(item.second) += '\n';
  out.append(item.shown) += '\n';
  out += "// [+" + std::to_string(item.hidden) + " lines hidden — call get_skeleton(\"";
  out.append(name).append("\") for full skeleton]\n");
  if (const auto fence = open_fence({item.second, item.shown}))
    out.append(fence->length, fence->mark) += '\n';
  out += '\n';
}

}  // namespace

std::string minimize_pivots(std::string_view text) {
  const OutsideCode outside(text);
  size_t start = kNone;
  for (std::string_view heading : kPivotHeadings) {
    start = outside.find_line(heading);
    if (start != kNone) break;
  }
  if (start == kNone) return std::string(text);
  size_t end = outside.find_line("## ", start + 1);
  if (end == kNone) end = text.size();

  size_t item = outside.find_line(kItemHead, start);
  if (item == kNone || item >= end) return std::string(text);
  std::string out(text.substr(0, item));
  while (item < end) {
    size_t next = outside.find_line(kItemHead, item + 1);
    if (next == kNone || next > end) next = end;
    const std::string_view piece = text.substr(item + kItemHead.size(), next - item - kItemHead.size());
    if (!piece.empty()) write_item(out, read_item(piece));
    item = next;
  }
  out.append(text.substr(end));
  return out;
}

}  // namespace zarn::mcp::pipeline
