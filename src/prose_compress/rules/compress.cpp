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

bool is_protected_line(std::string_view line, const CompressOptions& options) {
  const std::string_view body = text::trim_start(line);
  return body.empty() || is_heading(body) ||
         (options.protect_keyword_lines && starts_with_protected_word(body)) || has_ref_marker(line);
}

// Inline code spans pass unchanged; an opening backtick without a closing one keeps the rest of the line.
void compress_line(std::string& out, std::string_view line, const CompressOptions& options) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t open = line.find('`', pos);
    apply_rules(out, line.substr(pos, open - pos), options);
    if (open == line.npos) return;
    const size_t close = line.find('`', open + 1);
    if (close == line.npos) {
      out.append(line.substr(open));
      return;
    }
    out.append(line.substr(open, close + 1 - open));
    pos = close + 1;
  }
}

void compress_prose(std::string& out, std::string_view prose, const CompressOptions& options) {
  while (!prose.empty()) {
    const size_t newline = prose.find('\n');
    const size_t length = newline == prose.npos ? prose.size() : newline + 1;
    const std::string_view line = prose.substr(0, length);
    if (is_protected_line(line.substr(0, newline == prose.npos ? length : newline), options)) {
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
  for (const detect::Segment& segment : detect::split_segments(text)) {
    const std::string_view piece = text.substr(segment.start, segment.end - segment.start);
    if (segment.kind == detect::SegmentKind::CodeBlock) {
      out.append(piece);
    } else {
      compress_prose(out, piece, options);
    }
  }
  return out;
}

}  // namespace zarn::prose_compress::rules
