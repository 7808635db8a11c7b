#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"

namespace zarn::db {

NodeColumns::NodeColumns(const Statement& row)
    : id(row.column_index("id")),
      type(row.column_index("type")),
      name(row.column_index("name")),
      fqn(row.column_index("fqn")),
      file_path(row.column_index("file_path")),
      start_line(row.column_index("start_line")),
      end_line(row.column_index("end_line")),
      signature(row.column_index("signature")),
      return_type(row.column_index("return_type")),
      docstring(row.column_index("docstring")),
      is_exported(row.column_index("is_exported")),
      is_async(row.column_index("is_async")),
      is_test(row.column_index("is_test")),
      raw_body(row.column_index("raw_body")),
      skeleton_standard(row.column_index("skeleton_standard")),
      skeleton_minimal(row.column_index("skeleton_minimal")),
      language(row.column_index("language")) {}

Node node_from_row(const Statement& row, const NodeColumns& c) {
  // Lines are stored as 64-bit integers; the field keeps the low 32 bits.
  auto line = [&](int column) { return static_cast<uint32_t>(row.integer(column)); };
  return Node{.id = row.text(c.id),
              .type = row.text(c.type),
              .name = row.text(c.name),
              .fqn = row.text(c.fqn),
              .file_path = row.text(c.file_path),
              .start_line = line(c.start_line),
              .end_line = line(c.end_line),
              .signature = row.optional_text(c.signature),
              .return_type = row.optional_text(c.return_type),
              .docstring = row.optional_text(c.docstring),
              .is_exported = row.integer(c.is_exported) != 0,
              .is_async = row.integer(c.is_async) != 0,
              .is_test = row.integer(c.is_test) != 0,
              .raw_body = row.optional_text(c.raw_body),
              .skeleton_standard = row.optional_text(c.skeleton_standard),
              .skeleton_minimal = row.optional_text(c.skeleton_minimal),
              .language = row.text(c.language)};
}

Node node_from_row(const Statement& row) {
  return node_from_row(row, NodeColumns(row));
}

Node narrow_node_from_row(const Statement& row) {
  return Node{.id = row.text(0),
              .type = row.text(1),
              .name = row.text(2),
              .fqn = row.text(3),
              .file_path = row.text(4),
              .start_line = static_cast<uint32_t>(row.integer(5)),
              .end_line = static_cast<uint32_t>(row.integer(6)),
              .is_exported = row.integer(7) != 0,
              .is_async = row.integer(8) != 0,
              .is_test = row.integer(9) != 0,
              .language = row.text(10)};
}

std::optional<std::pair<std::string, std::string>> split_fqn(std::string_view fqn) {
  size_t separator = fqn.find("::");
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view file = fqn.substr(0, separator);
  std::string_view name = fqn.substr(separator + 2);
  if (size_t last = name.rfind("::"); last != std::string_view::npos) name = name.substr(last + 2);
  name = name.substr(0, name.find('('));
  name = name.substr(0, name.find(" :"));
  if (size_t qualifier = name.find_last_of(".:"); qualifier != std::string_view::npos) {
    name = name.substr(qualifier + 1);
  }
  name = text::trim(name);
  if (file.empty() || name.empty()) return std::nullopt;
  return std::pair{std::string(file), std::string(name)};
}

std::string normalize_path(std::string_view path) {
  std::string result = text::replace_all(path, "\\", "/");
  size_t start = 0;
  while (std::string_view(result).substr(start).starts_with("./")) start += 2;
  return result.substr(start);
}

}  // namespace zarn::db
