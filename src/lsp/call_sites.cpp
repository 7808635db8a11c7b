#include "lsp/call_sites.hpp"

#include <algorithm>
#include <optional>

#include "base/json.hpp"
#include "lsp/symbols.hpp"

namespace zarn::lsp {
namespace {

// The byte of `line` at `units` UTF-16 code units from its start, the protocol's count of characters.
size_t byte_at(std::string_view line, int64_t units) {
  size_t at = 0;
  for (int64_t seen = 0; at < line.size() && seen < units;) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    seen += length == 4 ? 2 : 1;
    at += length;
  }
  return std::min(at, line.size());
}

// What may follow a callee's name where it is called: its arguments; in TypeScript also type arguments
// and a template, in Go type arguments.
std::string_view call_openers(std::string_view language_id) {
  if (language_id == "typescript") return "(<`";
  if (language_id == "go") return "([";
  return "(";
}

bool opens_call(const SourceText& source, std::string_view language_id, const Json& range) {
  const auto end = range.is_object() ? range.find("end") : range.end();
  if (!range.is_object() || end == range.end()) return true;
  const std::optional<int64_t> line = integer_member(*end, "line");
  const std::optional<int64_t> character = integer_member(*end, "character");
  if (!line || !character || *line < 0 || static_cast<size_t>(*line) >= source.lines()) return true;
  const std::string_view text = source.line(*line);
  const size_t after = text.find_first_not_of(" \t", byte_at(text, *character));
  return after != std::string_view::npos &&
         call_openers(language_id).find(text[after]) != std::string_view::npos;
}

}  // namespace

SourceText::SourceText(std::string text) : text_(std::move(text)), line_starts_{0} {
  for (size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
    line_starts_.push_back(at + 1);
  }
}

std::string_view SourceText::line(int64_t number) const {
  if (number < 0 || static_cast<size_t>(number) >= line_starts_.size()) return {};
  const size_t start = line_starts_[number];
  const size_t stop =
      static_cast<size_t>(number) + 1 < line_starts_.size() ? line_starts_[number + 1] - 1 : text_.size();
  std::string_view text = std::string_view(text_).substr(start, stop - start);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

bool shows_a_call(const SourceText& source, std::string_view language_id, const Json& call) {
  if (!call.is_object()) return true;
  const auto ranges = call.find("fromRanges");
  if (ranges == call.end() || !ranges->is_array() || ranges->empty()) return true;
  return std::ranges::any_of(*ranges,
                             [&](const Json& range) { return opens_call(source, language_id, range); });
}

}  // namespace zarn::lsp
