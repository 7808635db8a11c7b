#include "parser/lines.hpp"

#include "base/text.hpp"

namespace zarn::parser {
namespace {

constexpr size_t kMaxSlugChars = 64;

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t feed = text.find('\n', start);
    std::string_view line =
        text.substr(start, feed == std::string_view::npos ? text.size() - start : feed - start);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

uint32_t document_end(std::string_view text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && !text.ends_with('\n')) ++lines;
  return static_cast<uint32_t>(std::max<size_t>(lines, 1));
}

std::string_view first_line(std::string_view text) {
  const size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return text;
  std::string_view line = text.substr(0, feed);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string slug(std::string_view input) {
  std::string out;
  for (size_t pos = 0; pos < input.size();) {
    const char32_t c = text::decode(input, pos);
    if (text::is_ascii_alnum(c)) {
      out += text::ascii_lower(static_cast<char>(c));
    } else if (text::is_alphanumeric(c)) {
      text::append_utf8(out, c);
    } else {
      out += '-';
    }
  }
  const size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of('-') + 1 - first);
  return std::string(text::truncate_chars(out, kMaxSlugChars));
}

std::string_view file_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.empty() ? path : name;
}

std::string_view file_stem(std::string_view path) {
  const std::string_view name = file_name(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace zarn::parser
