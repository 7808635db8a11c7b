#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/text.hpp"
#include "prose_compress/detect.hpp"
#include "prose_compress/rules.hpp"
#include "prose_compress/rules/apply_rules.hpp"

namespace zarn::prose_compress::rules {
namespace {

constexpr std::pair<std::string_view, ProseLevel> kLevelNames[] = {
    {"0", ProseLevel::None},       {"1", ProseLevel::Lite},      {"2", ProseLevel::Full},
    {"3", ProseLevel::Ultra},      {"off", ProseLevel::None},    {"none", ProseLevel::None},
    {"lite", ProseLevel::Lite},    {"light", ProseLevel::Lite},  {"full", ProseLevel::Full},
    {"default", ProseLevel::Full}, {"ultra", ProseLevel::Ultra}, {"max", ProseLevel::Ultra},
};

// A line that opens with one of these words, matched case-sensitively as a whole word, is copied unchanged
// when the caller asks for it.
constexpr std::array<std::string_view, 11> kProtectedLineWords = {
    "craft", "mold", "pact", "menu", "form", "bind", "note", "awe", "axe", "axis", "back"};
constexpr size_t kMaxHeadingMarks = 6;
constexpr std::string_view kRefMarkerOpen = "[V-REF:";
constexpr std::string_view kAdornmentChars = "=-~^\"'`#*+:._<>!$%&,/;?@[]\\{}|";

bool is_heading(std::string_view body) {
  size_t hashes = std::min(body.find_first_not_of('#'), body.size());
  return hashes >= 1 && hashes <= kMaxHeadingMarks;
}

bool starts_with_protected_word(std::string_view body) {
  return std::ranges::any_of(kProtectedLineWords, [&](std::string_view word) {
    if (!body.starts_with(word)) return false;
    size_t next = word.size();
    return next == body.size() || !text::is_word_char(text::decode(body, next));
  });
}

// "[V-REF:" and one or more lower-case hexadecimal digits, then "]".
bool has_ref_marker(std::string_view line) {
  for (size_t at = line.find(kRefMarkerOpen); at != line.npos; at = line.find(kRefMarkerOpen, at + 1)) {
    size_t digits = at + kRefMarkerOpen.size();
    size_t end = std::min(line.find_first_not_of("0123456789abcdef", digits), line.size());
    if (end > digits && end < line.size() && line[end] == ']') return true;
  }
  return false;
}

// An rst section title: a line that an adornment underlines, one punctuation character repeated at least
// as long as the title (a shorter run, such as a stray fence, underlines nothing).
bool is_title(std::string_view title, std::string_view next_line) {
  const std::string_view under = text::trim(next_line);
  return !title.empty() && under.size() >= std::max<size_t>(3, title.size()) &&
         kAdornmentChars.find(under.front()) != under.npos &&
         under.find_first_not_of(under.front()) == under.npos;
}

// Lines whose words are markup rather than prose: an explicit markup line (".. note::", ".. _label:"), the
// line that opens a literal block ("for example::"), a table row, and an rst title.
bool is_markup_line(std::string_view line, std::string_view next_line) {
  const std::string_view body = text::trim(line);
  return body == ".." || body.starts_with(".. ") || body.ends_with("::") ||
         (body.starts_with('|') && body.ends_with('|')) || is_title(body, next_line);
}

bool is_protected_line(std::string_view line, std::string_view next_line, const CompressOptions& options) {
  const std::string_view body = text::trim_start(line);
  return body.empty() || is_heading(body) ||
         (options.protect_keyword_lines && starts_with_protected_word(body)) || has_ref_marker(line) ||
         is_markup_line(line, next_line);
}

// Inline code passes unchanged: a run of backticks opens a span that the next run of the same length
// closes ("``a `b` c``"). An opening run that nothing closes keeps the rest of the line.
void compress_line(std::string& out, std::string_view line, const CompressOptions& options) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t open = line.find('`', pos);
    apply_rules(out, line.substr(pos, open - pos), options);
    if (open == line.npos) return;
    const size_t ticks = std::min(line.find_first_not_of('`', open), line.size()) - open;
    size_t close = line.find('`', open + ticks);
    while (close != line.npos) {
      const size_t run = std::min(line.find_first_not_of('`', close), line.size()) - close;
      if (run == ticks) break;
      close = line.find('`', close + run);
    }
    if (close == line.npos) {
      out.append(line.substr(open));
      return;
    }
    out.append(line.substr(open, close + ticks - open));
    pos = close + ticks;
  }
}

std::string_view without_newline(std::string_view line) {
  return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
}

void compress_prose(std::string& out, std::string_view prose, std::string_view after,
                    const CompressOptions& options) {
  while (!prose.empty()) {
    const size_t newline = prose.find('\n');
    const size_t length = newline == prose.npos ? prose.size() : newline + 1;
    const std::string_view line = prose.substr(0, length);
    const std::string_view rest = length < prose.size() ? prose.substr(length) : after;
    if (is_protected_line(without_newline(line), without_newline(rest.substr(0, rest.find('\n'))), options)) {
      out.append(line);
    } else {
      compress_line(out, line, options);
    }
    prose.remove_prefix(length);
  }
}

}  // namespace

ProseLevel parse_level(std::string_view name) {
  const std::string key = text::ascii_to_lower(text::trim(name));
  for (const auto& [word, level] : kLevelNames)
    if (key == word) return level;
  return ProseLevel::Lite;
}

std::string compress(std::string_view text, const CompressOptions& options) {
  if (options.level == ProseLevel::None) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const detect::Segment& segment : detect::split_literal_segments(text)) {
    const std::string_view piece = text.substr(segment.start, segment.end - segment.start);
    if (segment.kind == detect::SegmentKind::CodeBlock) {
      out.append(piece);
    } else {
      compress_prose(out, piece, text.substr(segment.end), options);
    }
  }
  return out;
}

}  // namespace zarn::prose_compress::rules
