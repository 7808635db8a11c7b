#include "utils/managed_block.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zarn::utils {
namespace {

std::string_view without_leading_newlines(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of('\n'), text.size()));
}

// The text from `from` on without `blocks`, each dropped with the blank space in front of it.
std::string text_outside(std::string_view text, std::span<const BlockSpan> blocks, size_t from) {
  std::string out;
  for (const BlockSpan& block : blocks) {
    out += text::trim_end(text.substr(from, block.begin - from));
    from = block.end;
  }
  out += text.substr(from);
  return out;
}

}  // namespace

std::vector<BlockSpan> find_managed_blocks(std::string_view text, const BlockMarkers& markers) {
  std::vector<BlockSpan> blocks;
  size_t start = text.find(markers.start);
  while (start != std::string_view::npos) {
    const size_t end = text.find(markers.end, start + markers.start.size());
    if (end == std::string_view::npos) break;
    // The start marker nearest the end marker opens the block.
    for (size_t later = text.find(markers.start, start + 1); later != std::string_view::npos && later < end;
         later = text.find(markers.start, later + 1)) {
      start = later;
    }
    blocks.push_back({start, end + markers.end.size()});
    start = text.find(markers.start, blocks.back().end);
  }
  return blocks;
}

std::string remove_managed_blocks(std::string_view text, std::span<const BlockSpan> blocks) {
  return text_outside(text, blocks, 0);
}

PlacedBlock place_managed_block(std::string_view text, std::span<const BlockSpan> blocks,
                                std::string_view block, std::string_view gap) {
  const bool replaced = !blocks.empty();
  const std::string_view before = text::trim_end(replaced ? text.substr(0, blocks.front().begin) : text);
  const std::string after =
      replaced ? text_outside(text, blocks.subspan(1), blocks.front().end) : std::string();
  PlacedBlock placed{.text = std::string(before), .replaced = replaced};
  if (!before.empty()) placed.text += gap;
  placed.text += block;
  placed.text += '\n';
  if (!text::trim(after).empty()) placed.text += without_leading_newlines(after);
  return placed;
}

std::string with_missing_lines(std::string_view text, std::string_view lines) {
  const std::vector<std::string_view> present = text::split(text, '\n');
  std::string out(text);
  for (std::string_view line : text::split(lines, '\n')) {
    if (line.empty()) continue;
    const bool found = std::any_of(present.begin(), present.end(),
                                   [&](std::string_view have) { return text::trim(have) == line; });
    if (found) continue;
    if (!out.empty() && !out.ends_with('\n')) out += '\n';
    out.append(line).append("\n");
  }
  return out;
}

bool is_agent_block_start(std::string_view line) {
  constexpr std::string_view kOpen = "<!-- zarn";
  constexpr std::string_view kClose = "-->";
  std::string_view s = text::trim(line);
  if (!s.starts_with(kOpen) || !s.ends_with(kClose) || s.size() < kOpen.size() + kClose.size()) return false;
  s = text::trim(s.substr(kOpen.size(), s.size() - kOpen.size() - kClose.size()));
  if (s.empty()) return true;
  return s.size() > 1 && s.front() == 'v' &&
         std::all_of(s.begin() + 1, s.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace zarn::utils
