#include "prose_compress/validate/patterns.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "prose_compress/scan.hpp"

namespace zarn::prose_compress::validate {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kMaxHeadingMarks = 6;

// The first line start at or after `pos`, or kNone.
size_t next_line_start(std::string_view s, size_t pos) {
  if (pos == 0 || (pos <= s.size() && s[pos - 1] == '\n')) return pos;
  size_t newline = s.find('\n', pos);
  return newline == kNone ? kNone : newline + 1;
}

bool is_space(char32_t c) {
  return text::is_whitespace(c);
}
bool is_url_char(char32_t c) {
  return c != U')' && !text::is_whitespace(c);
}
// What may open the second form of a path, before its separator.
bool is_path_head_char(char32_t c) {
  return c == U'-' || c == U'.' || text::is_word_char(c);
}
bool is_path_char(char32_t c) {
  return is_path_head_char(c) || c == U'/' || c == U'\\';
}

// The length of the prefix that opens the first form of a path at `pos`: "./", "../", "/" or "C:\".
size_t path_prefix_at(std::string_view s, size_t pos) {
  std::string_view rest = s.substr(pos);
  if (rest.starts_with("./")) return 2;
  if (rest.starts_with("../")) return 3;
  if (rest.starts_with("/")) return 1;
  if (rest.size() >= 3 && text::is_ascii_alpha(static_cast<unsigned char>(rest[0])) &&
      rest.substr(1, 2) == ":\\")
    return 3;
  return 0;
}

}  // namespace

std::vector<Heading> find_headings(std::string_view text) {
  std::vector<Heading> headings;
  for (size_t pos = 0; (pos = next_line_start(text, pos)) != kNone && pos < text.size();) {
    const size_t hashes = std::min(text.find_first_not_of('#', pos), text.size()) - pos;
    const size_t body =
        hashes >= 1 && hashes <= kMaxHeadingMarks ? span_chars(text, pos + hashes, is_space) : pos;
    if (body <= pos + hashes) {
      ++pos;
      continue;
    }
    const size_t end = std::min(text.find('\n', body), text.size());
    headings.push_back({hashes, text::trim(text.substr(body, end - body))});
    pos = end;
  }
  return headings;
}

std::vector<std::string_view> find_urls(std::string_view text) {
  std::vector<std::string_view> urls;
  for (size_t pos = 0; (pos = text.find("http", pos)) != kNone;) {
    std::string_view rest = text.substr(pos + 4);
    const size_t scheme = rest.starts_with("s://") ? 8 : rest.starts_with("://") ? 7 : 0;
    const size_t end = scheme ? span_chars(text, pos + scheme, is_url_char) : pos;
    if (end > pos + scheme && scheme) {
      urls.push_back(text.substr(pos, end - pos));
      pos = end;
    } else {
      ++pos;
    }
  }
  return urls;
}

std::vector<std::string_view> find_paths(std::string_view text) {
  std::vector<std::string_view> paths;
  // The end of the run of head characters that the current position lies in: every position of one run
  // shares it, which keeps a long word from being rescanned from each of its characters.
  size_t head_run_end = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = pos;
    if (size_t prefix = path_prefix_at(text, pos)) {
      end = span_chars(text, pos + prefix, is_path_char);
      if (end == pos + prefix) end = pos;
    }
    if (end == pos) {
      if (head_run_end <= pos) head_run_end = span_chars(text, pos, is_path_head_char);
      const size_t separator = head_run_end;
      if (separator > pos && separator < text.size() && (text[separator] == '/' || text[separator] == '\\')) {
        end = span_chars(text, separator + 1, is_path_char);
        if (end == separator + 1) end = pos;
      }
    }
    if (end > pos) {
      paths.push_back(text.substr(pos, end - pos));
      pos = end;
    } else {
      text::decode(text, pos);
    }
  }
  return paths;
}

size_t count_bullets(std::string_view text) {
  size_t bullets = 0;
  size_t space_run_end = 0;  // shared by every line start inside one run of white space
  for (size_t pos = 0; (pos = next_line_start(text, pos)) != kNone && pos < text.size();) {
    if (space_run_end <= pos) space_run_end = span_chars(text, pos, is_space);
    const size_t mark = space_run_end;
    const bool is_mark = mark < text.size() && (text[mark] == '-' || text[mark] == '*' || text[mark] == '+');
    const size_t end = is_mark ? span_chars(text, mark + 1, is_space) : mark;
    if (is_mark && end > mark + 1) {
      ++bullets;
      pos = end;
    } else {
      ++pos;
    }
  }
  return bullets;
}

}  // namespace zarn::prose_compress::validate
