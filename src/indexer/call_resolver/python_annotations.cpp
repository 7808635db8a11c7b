#include "indexer/call_resolver/python_annotations.hpp"

#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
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

}  // namespace zarn::indexer::call_resolver
