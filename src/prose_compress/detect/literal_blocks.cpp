#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "prose_compress/detect.hpp"

namespace zarn::prose_compress::detect {
namespace {

// An indented code block of Markdown starts four columns in; a tab reaches the next multiple of four.
constexpr size_t kCodeIndent = 4;
constexpr size_t kTabWidth = 4;
// Directives whose body is code or data rather than prose.
constexpr std::array<std::string_view, 12> kLiteralDirectives = {
    "code-block", "code",       "sourcecode", "literalinclude", "highlight", "doctest",
    "testcode",   "testoutput", "testsetup",  "math",           "raw",       "parsed-literal"};

bool is_blank(std::string_view line) {
  return text::trim(line).empty();
}

size_t indent_of(std::string_view line) {
  size_t columns = 0;
  for (char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns += kTabWidth - columns % kTabWidth;
    } else {
      break;
    }
  }
  return columns;
}

// ".. code-block:: python", ".. math::": the directive's name, or empty when the line is not one.
std::string_view directive_name(std::string_view body) {
  if (!body.starts_with(".. ")) return {};
  const size_t end = body.find("::", 3);
  if (end == body.npos) return {};
  const std::string_view name = body.substr(3, end - 3);
  const bool word = !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
  });
  return word ? name : std::string_view{};
}

bool is_table_border(std::string_view body, char rule) {
  // "+----+----+" for a grid table, "=====  =====" for a simple one (two columns at least).
  if (rule == '+')
    return body.size() >= 3 && body.front() == '+' && body.back() == '+' &&
           body.find_first_not_of("+-=") == body.npos;
  return body.find_first_not_of("= ") == body.npos && body.front() == '=' && body.find(' ') != body.npos;
}

class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
    if (starts_.back() == text.size() && starts_.size() > 1) starts_.pop_back();
  }
  size_t count() const { return starts_.size(); }
  size_t start(size_t j) const { return j < count() ? starts_[j] : text_.size(); }
  std::string_view line(size_t j) const {
    std::string_view whole = text_.substr(start(j), start(j + 1) - start(j));
    return whole.ends_with('\n') ? whole.substr(0, whole.size() - 1) : whole;
  }
  bool blank(size_t j) const { return is_blank(line(j)); }

  // Past the last line from `j` on that is blank or indented beyond `floor`, trailing blank lines left out.
  size_t indented_end(size_t j, size_t floor) const {
    size_t end = j;
    for (size_t k = j; k < count() && (blank(k) || indent_of(line(k)) > floor); ++k)
      if (!blank(k)) end = k + 1;
    return end;
  }
  size_t end_at_blank(size_t j) const {
    while (j < count() && !blank(j)) ++j;
    return j;
  }

private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

// Past the block that the markup keeps literal and that starts at line `j`, or `j` when none starts there.
size_t literal_end(const Lines& lines, size_t j) {
  const std::string_view line = lines.line(j);
  const std::string_view body = text::trim_start(line);
  if (body.empty()) return j;
  if (body.starts_with(">>>")) return lines.end_at_blank(j);  // an interactive session
  const std::string_view trimmed = text::trim_end(body);
  if (is_table_border(trimmed, '+')) return lines.end_at_blank(j);
  if (is_table_border(trimmed, '=')) {
    // A simple table closes with a border that a blank line or the end follows.
    for (size_t k = j + 1; k < lines.count(); ++k)
      if (is_table_border(text::trim(lines.line(k)), '=') && (k + 1 == lines.count() || lines.blank(k + 1)))
        return k + 1;
    return lines.end_at_blank(j);
  }
  const std::string_view directive = directive_name(body);
  if (!directive.empty()) {
    if (std::ranges::find(kLiteralDirectives, directive) == kLiteralDirectives.end()) return j;
    return std::max(j + 1, lines.indented_end(j + 1, indent_of(line)));
  }
  if (j == 0 || !lines.blank(j - 1)) return j;
  // After a blank line: the body of a paragraph that ends in "::", or an indented code block.
  size_t before = j - 1;
  while (before > 0 && lines.blank(before)) --before;
  const std::string_view opener = lines.line(before);
  if (!lines.blank(before) && text::trim_end(opener).ends_with("::") && indent_of(line) > indent_of(opener))
    return lines.indented_end(j, indent_of(opener));
  if (indent_of(line) >= kCodeIndent) return lines.indented_end(j, kCodeIndent - 1);
  return j;
}

void split_prose(std::string_view text, Segment prose, std::vector<Segment>& out) {
  const std::string_view piece = text.substr(prose.start, prose.end - prose.start);
  const Lines lines(piece);
  size_t prose_start = 0;
  for (size_t j = 0; j < lines.count();) {
    const size_t end = literal_end(lines, j);
    if (end == j) {
      ++j;
      continue;
    }
    if (lines.start(j) > prose_start)
      out.push_back({prose.start + prose_start, prose.start + lines.start(j), SegmentKind::Prose});
    out.push_back({prose.start + lines.start(j), prose.start + lines.start(end), SegmentKind::CodeBlock});
    prose_start = lines.start(end);
    j = end;
  }
  if (prose_start < piece.size()) out.push_back({prose.start + prose_start, prose.end, SegmentKind::Prose});
}

}  // namespace

std::vector<Segment> split_literal_segments(std::string_view text) {
  std::vector<Segment> segments;
  for (const Segment& segment : split_segments(text)) {
    if (segment.kind == SegmentKind::CodeBlock) {
      segments.push_back(segment);
    } else {
      split_prose(text, segment, segments);
    }
  }
  return segments;
}

}  // namespace zarn::prose_compress::detect
