// The document route: a Markdown file becomes a document Node, a section Node for every heading and a link
// Node for every web address, tied together by "contains" relations.

#include <algorithm>

#include "base/text.hpp"
#include "parser/decode.hpp"
#include "parser/lines.hpp"
#include "parser/routes.hpp"
#include "utils/managed_block.hpp"

namespace zarn::parser {
namespace {

constexpr size_t kMaxHeadingLevel = 6;
constexpr size_t kMaxBodyBytes = 8000;
constexpr size_t kMinLinkBytes = 9;
constexpr std::string_view kEllipsis = "\n\u2026";
constexpr std::string_view kLinkStops = "\"')<>]";    // end a web address, as white space does
constexpr std::string_view kLinkTrailers = "!,.:;?";  // punctuation after an address, not part of it

// Which fence, if any, the scan is inside. Only a fence line of the same character closes one.
class Fence {
public:
  // True when the line is a fence line or lies inside a fence: such lines are never content.
  bool skips(std::string_view line) {
    const std::string_view s = text::trim_start(line);
    const char marker = s.starts_with("```") ? '`' : s.starts_with("~~~") ? '~' : 0;
    if (marker && (open_ == 0 || open_ == marker)) {
      open_ = open_ ? 0 : marker;
      return true;
    }
    return open_ != 0;
  }

private:
  char open_ = 0;
};

struct Heading {
  std::string text;
  uint32_t line;  // 1-based
  size_t level;
  uint32_t end = 0;
};

std::optional<std::string> first_paragraph(const std::vector<std::string_view>& lines) {
  Fence fence;
  std::optional<std::string> paragraph;
  for (std::string_view line : lines) {
    const bool skipped = fence.skips(line);
    const std::string_view s = text::trim_start(line);
    if (!paragraph) {
      if (skipped || s.empty()) continue;
      if (s.starts_with('#')) return std::nullopt;
      paragraph = std::string(s);
    } else {
      if (skipped || s.empty() || s.starts_with('#')) break;
      *paragraph += ' ';
      *paragraph += s;
    }
  }
  return paragraph;
}

std::optional<Heading> heading(std::string_view line, uint32_t number) {
  const std::string_view s = text::trim_start(line);
  const size_t level = std::min(s.find_first_not_of('#'), s.size());
  if (level == 0 || level > kMaxHeadingLevel) return std::nullopt;
  if (level < s.size() && s[level] != ' ' && s[level] != '\t') return std::nullopt;
  std::string_view t = text::trim(s.substr(level));
  while (t.ends_with('#')) t.remove_suffix(1);
  t = text::trim(t);
  if (t.empty()) return std::nullopt;
  return Heading{std::string(t), number, level};
}

std::vector<Heading> headings(const std::vector<std::string_view>& lines, uint32_t end) {
  std::vector<Heading> found;
  Fence fence;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!fence.skips(lines[i]))
      if (auto h = heading(lines[i], static_cast<uint32_t>(i + 1))) found.push_back(std::move(*h));
  for (size_t i = 0; i < found.size(); ++i) {
    found[i].end = end;
    for (size_t j = i + 1; j < found.size(); ++j) {
      if (found[j].level <= found[i].level) {
        found[i].end = std::max(found[i].line, found[j].line - 1);
        break;
      }
    }
  }
  return found;
}

// The lines after the heading through `last` (1-based, inclusive), capped at the last line.
std::vector<std::string_view> lines_after(const std::vector<std::string_view>& lines, uint32_t heading,
                                          uint32_t last) {
  const size_t to = std::min<size_t>(last, lines.size());
  if (heading >= to) return {};
  return {lines.begin() + heading, lines.begin() + to};
}

std::optional<std::string> section_body(const std::vector<std::string_view>& body_lines) {
  std::string body;
  for (size_t i = 0; i < body_lines.size(); ++i) {
    if (i) body += '\n';
    body += body_lines[i];
  }
  std::string_view trimmed = text::trim(body);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.size() <= kMaxBodyBytes) return std::string(trimmed);
  std::string_view cut = text::truncate_bytes(trimmed, kMaxBodyBytes);
  if (const size_t blank = cut.rfind("\n\n"); blank != std::string_view::npos) cut = cut.substr(0, blank);
  return std::string(cut) + std::string(kEllipsis);
}

// Web addresses of one line, left to right.
std::vector<std::string_view> links_of(std::string_view line) {
  std::vector<std::string_view> links;
  for (size_t pos = 0; pos < line.size();) {
    const std::string_view rest = line.substr(pos);
    if (!text::starts_with_ignore_ascii_case(rest, "https://") &&
        !text::starts_with_ignore_ascii_case(rest, "http://")) {
      pos = text::ceil_char_boundary(line, pos + 1);
      continue;
    }
    size_t end = 0;
    for (size_t p = 0; p < rest.size(); end = p) {
      const char32_t c = text::decode(rest, p);
      if (text::is_whitespace(c) ||
          (c < 0x80 && kLinkStops.find(static_cast<char>(c)) != std::string_view::npos))
        break;
    }
    std::string_view link = rest.substr(0, end);
    while (!link.empty() && kLinkTrailers.find(link.back()) != std::string_view::npos) link.remove_suffix(1);
    if (link.size() >= kMinLinkBytes) {
      links.push_back(link);
      pos += end;
    } else {
      pos = text::ceil_char_boundary(line, pos + 1);
    }
  }
  return links;
}

// The lines with zarn's own sections blanked, start and end markers included: zarn wrote them for agents,
// so they are no answer to a search. A start marker without its end is the user's text. Counts the lines
// blanked in `blanked`.
std::vector<std::string_view> without_agent_blocks(std::vector<std::string_view> lines, size_t& blanked) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!utils::is_agent_block_start(lines[i])) continue;
    size_t end = i + 1;
    while (end < lines.size() && text::trim(lines[end]) != utils::kAgentBlockEnd &&
           !utils::is_agent_block_start(lines[end]))
      ++end;
    if (end == lines.size() || text::trim(lines[end]) != utils::kAgentBlockEnd) continue;
    std::fill(lines.begin() + static_cast<std::ptrdiff_t>(i),
              lines.begin() + static_cast<std::ptrdiff_t>(end) + 1, std::string_view());
    blanked += end + 1 - i;
    i = end;
  }
  return lines;
}

}  // namespace

ParseResult parse_markdown(const SourceFile& file) {
  ParseResult result;
  result.language = std::string(file.language_name);
  size_t blanked = 0;
  const std::vector<std::string_view> lines =
      without_agent_blocks(split_lines(strip_bom(file.text)), blanked);
  // A file that holds nothing but zarn's sections (a rule file it wrote whole) is no document of the project.
  if (blanked > 0 &&
      std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return text::trim(l).empty(); }))
    return result;
  const uint32_t end = document_end(file.text);
  const std::string path(file.path);

  db::Node document = new_node(file.path, file.language_name, "markdown_document",
                               std::string(file_stem(path)), path + "::doc");
  document.docstring = first_paragraph(lines);
  document.start_line = 1;
  document.end_line = end;
  document.is_exported = true;
  const std::string document_id = document.id;
  result.nodes.push_back(std::move(document));

  const std::vector<Heading> found = headings(lines, end);
  std::vector<std::pair<size_t, std::string>> open;  // level and id of the enclosing sections
  for (size_t i = 0; i < found.size(); ++i) {
    const Heading& h = found[i];
    db::Node section = new_node(file.path, file.language_name, "markdown_section", h.text,
                                fmt::format("{}#{}-L{}", path, slug(h.text), h.line));
    section.signature = std::string(h.level, '#') + " " + h.text;
    section.docstring = section_body(lines_after(lines, h.line, h.end));
    section.start_line = h.line;
    section.end_line = h.end;
    section.is_exported = true;
    while (!open.empty() && open.back().first >= h.level) open.pop_back();
    result.relations.push_back({.source_id = open.empty() ? document_id : open.back().second,
                                .target_id = section.id,
                                .type = "contains",
                                .call_site_line = h.line});
    const std::string section_id = section.id;
    result.nodes.push_back(std::move(section));

    // A link stands under its innermost section only: the scan stops at the next heading of any level.
    const uint32_t own_end = i + 1 < found.size() ? std::min(h.end, found[i + 1].line - 1) : h.end;
    const std::vector<std::string_view> scanned = lines_after(lines, h.line, own_end);
    Fence fence;
    for (size_t j = 0; j < scanned.size(); ++j) {
      if (fence.skips(scanned[j])) continue;
      const uint32_t line = h.line + 1 + static_cast<uint32_t>(j);
      for (std::string_view link : links_of(scanned[j])) {
        db::Node node = new_node(file.path, file.language_name, "markdown_link", std::string(link),
                                 fmt::format("{}#link-L{}", path, line));
        node.start_line = node.end_line = line;
        result.relations.push_back(
            {.source_id = section_id, .target_id = node.id, .type = "contains", .call_site_line = line});
        result.nodes.push_back(std::move(node));
      }
    }
    open.emplace_back(h.level, section_id);
  }
  make_fqns_unique(result.nodes);
  return result;
}

}  // namespace zarn::parser
