#include "llm/preprocess/refs.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "llm/preprocess/or_empty.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

// Where two extensions share a start, the longer stands first, so that "App.tsx" is not read as "App.ts".
const Regex& file_ref_regex() {
  static const Regex regex(
      R"([\w./\-]+\.(rs|tsx|ts|jsx|js|py|go|java|cs|cpp|c|hs|h|rb|php|swift|kt|lua|scala|dart|ex|ml|zig|sh))");
  return regex;
}
const Regex& fqn_ref_regex() {
  static const Regex regex(R"([A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_:]*)");
  return regex;
}
const Regex& line_ref_regex() {
  static const Regex regex(R"(L(\d+))");
  return regex;
}
const Regex& tag_regex() {
  static const Regex regex(R"(<[a-z_|/]+>)");
  return regex;
}

// Only ASCII digits that fit: the pattern's digit class also admits other scripts' digits.
std::optional<uint32_t> parse_line_number(std::string_view digits) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The file name of a path, without trailing characters that no file name ends in.
std::string_view file_name_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  while (!name.empty()) {
    size_t start = text::floor_char_boundary(name, name.size() - 1);
    size_t pos = start;
    const char32_t c = text::decode(name, pos);
    if (text::is_alphanumeric(c) || c == '-' || c == '.' || c == '_') break;
    name.remove_suffix(name.size() - start);
  }
  return name;
}

}  // namespace

std::vector<CodeRef> extract_refs(std::string_view text) {
  std::vector<CodeRef> refs;
  for (const auto& match : file_ref_regex().find_all(text)) {
    refs.emplace_back(FileRef{std::string(match.span.in(text))});
  }
  for (const auto& match : fqn_ref_regex().find_all(text)) {
    refs.emplace_back(FqnRef{std::string(match.span.in(text))});
  }
  for (const auto& match : line_ref_regex().find_all(text)) {
    if (const auto line = parse_line_number(match.groups.at(0)->in(text))) refs.emplace_back(LineRef{*line});
  }
  return refs;
}

bool has_named_ref(const std::vector<CodeRef>& refs) {
  return std::any_of(refs.begin(), refs.end(), is_named);
}

std::vector<std::string> extract_ref_texts(std::string_view text) {
  std::vector<std::string> texts;
  for (CodeRef& ref : extract_refs(text)) {
    if (auto* file = std::get_if<FileRef>(&ref)) texts.push_back(std::move(file->path));
    if (auto* fqn = std::get_if<FqnRef>(&ref)) texts.push_back(std::move(fqn->name));
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

bool ref_is_valid(const PreprocessContext& context, const CodeRef& ref) {
  const db::GraphDb& index = *context.graph_db;
  if (const auto* fqn = std::get_if<FqnRef>(&ref)) {
    return or_empty([&] { return db::get_node_by_fqn(index, fqn->name).has_value(); });
  }
  if (const auto* file = std::get_if<FileRef>(&ref)) {
    if (or_empty([&] { return db::file_is_known(index, file->path); })) return true;
    return or_empty(
        [&] { return !db::search_nodes_by_name_like(index, file_name_of(file->path), 1).empty(); });
  }
  return true;
}

std::string remove_chat_tags(std::string_view text) {
  std::string out;
  size_t at = 0;
  for (const auto& match : tag_regex().find_all(text)) {
    out.append(text.substr(at, match.span.start - at));
    at = match.span.end;
  }
  return out.append(text.substr(at));
}

}  // namespace zarn::prose_compress::llm::preprocess
