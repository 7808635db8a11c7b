#include "verify/name_uses.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::verify {
namespace {

constexpr std::array<std::string_view, 10> kDefiningKeywords = {
    "def", "func", "function", "class", "var", "let", "const", "type", "as", "import"};

bool is_identifier_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || text::is_ascii_alnum(b) || c == '_' || c == '$';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The line that holds the byte at `at`, without its leading blanks.
std::string_view line_around(std::string_view code, size_t at) {
  const size_t before = code.rfind('\n', at == 0 ? 0 : at - 1);
  size_t start = before == std::string_view::npos || at == 0 ? 0 : before + 1;
  while (start < at && is_blank(code[start])) ++start;
  const size_t end = code.find('\n', at);
  return code.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The identifier that ends at `end` (exclusive), after blanks; empty when there is none.
std::string_view word_before(std::string_view code, size_t end) {
  while (end > 0 && is_blank(code[end - 1])) --end;
  size_t start = end;
  while (start > 0 && is_identifier_byte(code[start - 1])) --start;
  return code.substr(start, end - start);
}

}  // namespace

std::vector<size_t> identifier_offsets(std::string_view code, std::string_view name) {
  std::vector<size_t> offsets;
  if (name.empty()) return offsets;
  for (size_t at = code.find(name); at != std::string_view::npos; at = code.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !is_identifier_byte(code[at - 1])) &&
        (end == code.size() || !is_identifier_byte(code[end])))
      offsets.push_back(at);
  }
  return offsets;
}

bool is_called(std::string_view code, size_t at, size_t size) {
  size_t next = at + size;
  while (next < code.size() && is_blank(code[next])) ++next;
  return next < code.size() && code[next] == '(';
}

bool is_defined_at(std::string_view code, size_t at, size_t size) {
  size_t next = at + size;
  while (next < code.size() && is_blank(code[next])) ++next;
  const std::string_view rest = code.substr(next);
  if (rest.starts_with(":=") || (rest.starts_with('=') && !rest.starts_with("==")))
    return !is_member(code, at);
  const std::string_view line = line_around(code, at);
  if (line.starts_with("import ") || line.starts_with("from ") || line.starts_with("export "))
    return !is_called(code, at, size);  // bound again by an import or named by an export
  const std::string_view keyword = word_before(code, at);
  return std::find(kDefiningKeywords.begin(), kDefiningKeywords.end(), keyword) != kDefiningKeywords.end();
}

bool is_qualified_by(std::string_view code, size_t at, std::string_view qualifier) {
  if (qualifier.empty() || at < qualifier.size() + 1 || code[at - 1] != '.') return false;
  const size_t start = at - 1 - qualifier.size();
  if (code.substr(start, qualifier.size()) != qualifier) return false;
  return start == 0 || !is_identifier_byte(code[start - 1]);
}

bool is_member(std::string_view code, size_t at) {
  return at > 0 && code[at - 1] == '.';
}

uint32_t line_at(std::string_view code, size_t at) {
  return 1 + static_cast<uint32_t>(std::count(code.begin(), code.begin() + std::min(at, code.size()), '\n'));
}

}  // namespace zarn::verify
