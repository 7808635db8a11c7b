#include "base/text.hpp"
#include "parser/js_ts/js_ts.hpp"
#include "parser/lines.hpp"

namespace zarn::parser::js_ts {

db::Node new_js_node(const SourceFile& file, TSNode lines_from, std::string type, std::string_view name,
                     std::string fqn) {
  db::Node node = new_node(file.path, "typescript", std::move(type), std::string(name), std::move(fqn));
  node.start_line = start_line(lines_from);
  node.end_line = end_line(lines_from);
  return node;
}

std::string signature(TSNode node, std::string_view source) {
  uint32_t start = ts_node_start_byte(node);
  for (TSNode child : children(node)) {
    if (kind(child) != "decorator" && kind(child) != "comment") break;
    start = ts_node_end_byte(child);
  }
  const std::string_view whole = node_text(node, source);
  const size_t skip = std::min<size_t>(start - ts_node_start_byte(node), whole.size());
  std::string_view line = first_line(text::trim_start(whole.substr(skip)));
  while (line.ends_with('{')) line.remove_suffix(1);
  return std::string(text::trim(line));
}

std::optional<std::string> doc_comment(std::optional<TSNode> comment, std::string_view source) {
  if (!comment || kind(*comment) != "comment") return std::nullopt;
  std::string_view body = node_text(*comment, source);
  if (!body.starts_with("/**")) return std::nullopt;
  body.remove_prefix(3);
  if (body.ends_with("*/")) body.remove_suffix(2);
  std::vector<std::string> kept;
  for (std::string_view line : split_lines(body)) {
    line = text::trim(line);
    while (line.starts_with('*')) line.remove_prefix(1);
    line = text::trim(line);
    if (!line.empty()) kept.emplace_back(line);
    if (kept.size() == 3) break;
  }
  return text::join(kept, " ");
}

namespace {

// The module text of an import or export statement's source; none without one.
std::optional<std::string_view> source_module(TSNode node, const SourceFile& file) {
  const std::optional<TSNode> source = field(node, "source");
  if (!source) return std::nullopt;
  std::string_view module = node_text(*source, file.text);
  while (!module.empty() && module.front() == '"') module.remove_prefix(1);
  while (!module.empty() && module.back() == '"') module.remove_suffix(1);
  while (!module.empty() && module.front() == '\'') module.remove_prefix(1);
  while (!module.empty() && module.back() == '\'') module.remove_suffix(1);
  return module;
}

}  // namespace

void export_from(TSNode node, const SourceFile& file, std::vector<ImportRecord>& out) {
  const std::optional<std::string_view> module = source_module(node, file);
  if (!module) return;
  ImportRecord record{
      .module = std::string(*module), .file_path = std::string(file.path), .line = start_line(node)};
  if (const std::optional<TSNode> clause = first_child_of_kind(node, "export_clause")) {
    record.exported_as.emplace();
    for (TSNode specifier : children(*clause)) {
      if (kind(specifier) != "export_specifier") continue;
      const std::optional<TSNode> name = field(specifier, "name");
      const std::optional<TSNode> alias = field(specifier, "alias");
      record.names.emplace_back(node_text(name.value_or(specifier), file.text));
      record.exported_as->emplace_back(node_text(alias.value_or(name.value_or(specifier)), file.text));
    }
  } else if (!first_child_of_kind(node, "namespace_export")) {
    record.exported_as.emplace();  // `export * from`: every name of the module
  }
  out.push_back(std::move(record));
}

void import_statement(TSNode node, const SourceFile& file, std::vector<ImportRecord>& out) {
  const std::optional<std::string_view> source = source_module(node, file);
  if (!source) return;
  const std::string_view module = *source;
  std::vector<std::string> names;
  if (const std::optional<TSNode> clause = first_child_of_kind(node, "import_clause")) {
    if (const std::optional<TSNode> named = first_child_of_kind(*clause, "named_imports")) {
      for (TSNode specifier : children(*named)) {
        if (kind(specifier) != "import_specifier") continue;
        const std::optional<TSNode> name = field(specifier, "name");
        names.emplace_back(node_text(name.value_or(specifier), file.text));
      }
    }
    if (const std::optional<TSNode> default_import = first_child_of_kind(*clause, "identifier"))
      names.emplace_back(node_text(*default_import, file.text));
  }
  out.push_back({.module = std::string(module),
                 .names = std::move(names),
                 .file_path = std::string(file.path),
                 .line = start_line(node)});
}

}  // namespace zarn::parser::js_ts
