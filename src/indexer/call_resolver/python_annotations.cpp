#include "indexer/call_resolver/python_annotations.hpp"

#include "base/text.hpp"
#include "indexer/call_resolver/call_text.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool starts_uppercase(std::string_view name) {
  return !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
}

}  // namespace

void restore_quoted_annotations(std::string& masked, std::string_view raw) {
  if (masked.size() != raw.size()) return;
  for (size_t at = 0; at < raw.size(); ++at) {
    const char quote = raw[at];
    if ((quote != '"' && quote != '\'') || masked[at] == ' ') continue;
    // The code before the quote, where the masker kept it: an annotation's ":" or "->".
    size_t before = at;
    while (before > 0 && (masked[before - 1] == ' ' || masked[before - 1] == '\t')) --before;
    const bool annotation = (before >= 1 && masked[before - 1] == ':') ||
                            (before >= 2 && masked[before - 1] == '>' && masked[before - 2] == '-');
    size_t end = at + 1;
    while (end < raw.size() && is_name_byte(raw[end])) ++end;
    if (!annotation || end == at + 1 || end >= raw.size() || raw[end] != quote) continue;
    masked[at] = ' ';
    masked.replace(at + 1, end - at - 1, raw.substr(at + 1, end - at - 1));
    masked[end] = ' ';
    at = end;
  }
}

std::optional<std::string_view> python_result_type(std::string_view name, std::string_view body) {
  const std::optional<Declaration> declaration = find_declaration_paren(name, body);
  if (!declaration) return std::nullopt;
  const size_t open = declaration->line_start + declaration->name_offset + name.size();
  const size_t paren = body.find('(', open);
  if (paren == std::string_view::npos) return std::nullopt;
  const auto past = skip_balanced(body, paren, '(', ')');
  if (!past) return std::nullopt;
  std::string_view rest = body.substr(skip_whitespace(body, *past));
  if (!rest.starts_with("->")) return std::nullopt;
  rest = text::trim(rest.substr(2, rest.find(':') - 2));
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') && rest.back() == rest.front())
    rest = rest.substr(1, rest.size() - 2);
  for (std::string_view wrapper : {"t.Optional[", "typing.Optional[", "Optional["}) {
    if (rest.starts_with(wrapper) && rest.ends_with(']'))
      rest = text::trim(rest.substr(wrapper.size(), rest.size() - wrapper.size() - 1));
  }
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'') && rest.back() == rest.front())
    rest = rest.substr(1, rest.size() - 2);
  const std::string_view type = leading_identifier(rest);
  if (type.size() != rest.size()) return std::nullopt;  // a union, a generic, anything but one name
  const std::string_view last = type.substr(type.rfind('.') + 1);
  if (!starts_uppercase(last)) return std::nullopt;
  return last;
}

std::optional<std::string_view> assigned_call_name(std::string_view variable, std::string_view text) {
  for (size_t at = find_whole_word(text, variable); at != std::string_view::npos;
       at = find_whole_word(text, variable, at + 1)) {
    std::string_view rest = text.substr(skip_whitespace(text, at + variable.size()));
    if (!rest.starts_with('=') || rest.starts_with("==")) continue;
    rest = rest.substr(skip_whitespace(rest, 1));
    const std::string_view callee = leading_identifier(rest);
    const size_t open = skip_whitespace(rest, callee.size());
    if (callee.empty() || open >= rest.size() || rest[open] != '(') continue;
    return callee.substr(callee.rfind('.') + 1);
  }
  return std::nullopt;
}

}  // namespace zarn::indexer::call_resolver
