// The manifest route: a JSON data file becomes a manifest Node, an entry Node for each top-level item (at
// most 500) and a link Node for each web address or linked path inside an entry.

#include <algorithm>
#include <array>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "parser/decode.hpp"
#include "parser/lines.hpp"
#include "parser/routes.hpp"

namespace zarn::parser {
namespace {

constexpr size_t kMaxEntries = 500;
constexpr size_t kMaxSummaryString = 80;
constexpr size_t kMaxSummaryKeys = 8;
constexpr std::array<std::string_view, 7> kNameKeys{"name", "id", "title", "alias", "slug", "key", "label"};
constexpr std::array<std::string_view, 5> kDescriptionKeys{"description", "summary", "docs", "doc", "notes"};

std::string_view kind_of(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "bool";
  if (value.is_number()) return "number";
  if (value.is_string()) return "string";
  if (value.is_array()) return "array";
  return "object";
}

// The first of the keys whose value is a string not blank once trimmed, trimmed.
template <size_t N>
std::optional<std::string> first_text(const Json& value, const std::array<std::string_view, N>& keys) {
  if (!value.is_object()) return std::nullopt;
  for (std::string_view key : keys) {
    const auto it = value.find(std::string(key));
    if (it == value.end() || !it->is_string()) continue;
    const std::string_view s = text::trim(it->get_ref<const std::string&>());
    if (!s.empty()) return std::string(s);
  }
  return std::nullopt;
}

std::string value_summary(const Json& value) {
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (s.size() <= kMaxSummaryString) return "\"" + s + "\"";
    return "\"" + std::string(text::truncate_bytes(s, kMaxSummaryString)) + "\u2026\"";
  }
  if (value.is_array()) return fmt::format("[{} items]", value.size());
  if (value.is_object()) {
    if (value.empty()) return "{}";
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end() && keys.size() < kMaxSummaryKeys; ++it)
      keys.push_back(it.key());
    return "{ " + text::join(keys, ", ") + " }";
  }
  return value.dump();
}

// Top-level items in order: array elements by index, object members holding arrays by "key[index]", and
// object members holding objects by their key.
std::vector<std::pair<std::string, const Json*>> entries_of(const Json& document) {
  std::vector<std::pair<std::string, const Json*>> entries;
  const auto full = [&] { return entries.size() >= kMaxEntries; };
  if (document.is_array()) {
    for (size_t i = 0; i < document.size() && !full(); ++i)
      entries.emplace_back(std::to_string(i), &document[i]);
  } else if (document.is_object()) {
    for (auto it = document.begin(); it != document.end() && !full(); ++it) {
      if (it->is_array()) {
        for (size_t i = 0; i < it->size() && !full(); ++i)
          entries.emplace_back(fmt::format("{}[{}]", it.key(), i), &(*it)[i]);
      } else if (it->is_object()) {
        entries.emplace_back(it.key(), &*it);
      }
    }
  }
  return entries;
}

}  // namespace

ParseResult parse_manifest(const SourceFile& file) {
  ParseResult result;
  result.language = std::string(file.language_name);
  const std::string path(file.path);
  const uint32_t end = document_end(file.text);
  const auto with_lines = [&](db::Node node) {
    node.start_line = 1;
    node.end_line = end;
    return node;
  };

  db::Node manifest =
      with_lines(new_node(file, "json_manifest", std::string(file_name(path)), path + "::manifest"));
  manifest.is_exported = true;
  std::optional<Json> document;
  try {
    document = json::parse(strip_bom(file.text), {.reject_duplicate_keys = false});
    manifest.docstring = fmt::format("JSON manifest ({}). Top-level: {}", manifest.name, kind_of(*document));
  } catch (const Error& e) {
    manifest.docstring = e.message();
  }
  const std::string manifest_id = manifest.id;
  result.nodes.push_back(std::move(manifest));
  if (!document) return result;

  for (const auto& [key, value] : entries_of(*document)) {
    const std::string display = first_text(*value, kNameKeys).value_or(key);
    const std::string fqn = fmt::format("{}#{}", path, slug(display));
    db::Node entry = with_lines(new_node(file, "json_entry", display, fqn));
    entry.signature = value_summary(*value);
    entry.docstring = first_text(*value, kDescriptionKeys);
    entry.is_exported = true;
    result.relations.push_back(
        {.source_id = manifest_id, .target_id = entry.id, .type = "contains", .call_site_line = 1});
    const std::string entry_id = entry.id;
    result.nodes.push_back(std::move(entry));

    std::vector<std::string> links;
    collect_link_values(*value, std::nullopt, links);
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (std::string& link : links) {
      db::Node node = with_lines(new_node(file, "markdown_link", std::move(link), fqn + "-ref"));
      result.relations.push_back(
          {.source_id = entry_id, .target_id = node.id, .type = "contains", .call_site_line = 1});
      result.nodes.push_back(std::move(node));
    }
  }
  make_fqns_unique(result.nodes);
  return result;
}

}  // namespace zarn::parser
