#include "parser/component_blocks.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 2> kRazorDirectives{"@code", "@functions"};
constexpr std::string_view kFrontMatterFence = "---";

bool blank(std::string_view s) {
  return text::trim(s).empty();
}

uint32_t line_feeds_before(std::string_view text, size_t offset) {
  return static_cast<uint32_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Case-insensitive for ASCII letters.
size_t find_ascii_ci(std::string_view text, std::string_view needle, size_t from) {
  for (size_t i = from; i + needle.size() <= text.size(); ++i)
    if (text::starts_with_ignore_ascii_case(text.substr(i), needle)) return i;
  return std::string_view::npos;
}

void razor_blocks(std::string_view text, std::vector<CodeBlock>& out) {
  for (std::string_view directive : kRazorDirectives) {
    for (size_t at = text.find(directive); at != std::string_view::npos; at = text.find(directive, at)) {
      const size_t after = at + directive.size();
      const bool stands_alone = at == 0 || text::is_whitespace(text[at - 1]);
      const size_t open = text.find('{', after);
      if (open == std::string_view::npos) break;
      const std::optional<size_t> close = matching_brace(text, open);
      if (!stands_alone || !blank(text.substr(after, open - after)) || !close) {
        at = after;
        continue;
      }
      const std::string_view body = text.substr(open + 1, *close - open - 1);
      if (!blank(body)) {
        out.push_back(
            {fmt::format("class {} {{{}}}", kRazorWrapperClass, body), line_feeds_before(text, open + 1)});
      }
      at = *close + 1;
    }
  }
}

void astro_front_matter(std::string_view text, std::vector<CodeBlock>& out) {
  const size_t fence = text.size() - text::trim_start(text).size();
  if (!text.substr(fence).starts_with(kFrontMatterFence)) return;
  const size_t opening_end = text.find('\n', fence);
  if (opening_end == std::string_view::npos) return;
  const size_t closing = text.find("\n---", opening_end);
  if (closing == std::string_view::npos) return;
  const size_t start = opening_end + 1;
  const std::string_view block = start <= closing + 1 ? text.substr(start, closing + 1 - start) : "";
  if (!blank(block)) out.push_back({std::string(block), line_feeds_before(text, start)});
}

void script_blocks(std::string_view text, std::vector<CodeBlock>& out) {
  for (size_t at = find_ascii_ci(text, "<script", 0); at != std::string_view::npos;) {
    const size_t tag_end = text.find('>', at);
    if (tag_end == std::string_view::npos) return;
    const size_t close = find_ascii_ci(text, "</script", tag_end);
    if (close == std::string_view::npos) return;
    const std::string_view content = text.substr(tag_end + 1, close - tag_end - 1);
    if (text.substr(at, tag_end + 1 - at).find("src=") == std::string_view::npos && !blank(content))
      out.push_back({std::string(content), line_feeds_before(text, tag_end + 1)});
    at = find_ascii_ci(text, "<script", close + 1);
  }
}

}  // namespace

std::vector<CodeBlock> find_component_blocks(std::string_view text, Language language) {
  std::vector<CodeBlock> blocks;
  if (language == Language::Razor) {
    razor_blocks(text, blocks);
    return blocks;
  }
  if (language == Language::Astro) astro_front_matter(text, blocks);
  script_blocks(text, blocks);
  return blocks;
}

std::optional<size_t> matching_brace(std::string_view text, size_t open) {
  size_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = std::min(text.find('\n', i), text.size());
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 1) return i;
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace zarn::parser
