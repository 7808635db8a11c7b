#include "parser/syntax.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::parser {
namespace {

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

// One parser a thread, made on first use. A parse always finishes (no timeout, no cancellation), so the
// parser is idle again when `parse_tree` returns.
TSParser* thread_parser() {
  thread_local std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
  return parser.get();
}

}  // namespace

std::optional<Tree> try_parse_tree(const TSLanguage* grammar, std::string_view text,
                                   std::string_view language_error) {
  TSParser* parser = thread_parser();
  if (!ts_parser_set_language(parser, grammar)) {
    throw Error::format("Incompatible language version {}. Expected minimum {}, maximum {}",
                        ts_language_abi_version(grammar), TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION,
                        TREE_SITTER_LANGUAGE_VERSION)
        .context(std::string(language_error));
  }
  Tree tree(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size())));
  if (!tree) {
    ts_parser_reset(parser);
    return std::nullopt;
  }
  return tree;
}

Tree parse_tree(const TSLanguage* grammar, std::string_view text, std::string_view language_error) {
  std::optional<Tree> tree = try_parse_tree(grammar, text, language_error);
  if (!tree) throw Error("Failed to parse file");
  return std::move(*tree);
}

std::string_view node_text(TSNode node, std::string_view source) {
  const auto clamp = [&](uint32_t offset) {
    return text::floor_char_boundary(source, std::min<size_t>(offset, source.size()));
  };
  const size_t start = clamp(ts_node_start_byte(node));
  const size_t end = clamp(ts_node_end_byte(node));
  return end > start ? source.substr(start, end - start) : std::string_view{};
}

std::optional<TSNode> field(TSNode node, std::string_view name) {
  const TSNode child = ts_node_child_by_field_name(node, name.data(), static_cast<uint32_t>(name.size()));
  if (ts_node_is_null(child)) return std::nullopt;
  return child;
}

std::optional<TSNode> first_child_of_kind(TSNode node, std::string_view wanted) {
  for (TSNode child : children(node))
    if (kind(child) == wanted) return child;
  return std::nullopt;
}

std::optional<TSNode> child_at(TSNode node, uint32_t index) {
  if (index >= ts_node_child_count(node)) return std::nullopt;
  return ts_node_child(node, index);
}

std::vector<TSNode> field_children(TSNode node, std::string_view name) {
  std::vector<TSNode> out;
  ChildRange range(node);
  for (auto it = range.begin(); it != range.end(); ++it)
    if (it.field_name() == name) out.push_back(*it);
  return out;
}

std::vector<TSNode> next_siblings(const WalkPosition& at, bool of_parent, size_t max) {
  std::vector<TSNode> out;
  TSTreeCursor copy = ts_tree_cursor_copy(at.cursor);
  if (!of_parent || ts_tree_cursor_goto_parent(&copy)) {
    while (out.size() < max && ts_tree_cursor_goto_next_sibling(&copy))
      out.push_back(ts_tree_cursor_current_node(&copy));
  }
  ts_tree_cursor_delete(&copy);
  return out;
}

std::optional<uint32_t> first_error_line(TSNode root) {
  std::optional<uint32_t> line;
  walk(root, [&](TSNode node) {
    if (ts_node_is_error(node) || ts_node_is_missing(node)) {
      line = start_line(node);
      return Visit::stop;
    }
    return ts_node_has_error(node) ? Visit::descend : Visit::skip;
  });
  return line;
}

std::optional<TSNode> find_node_by_kind(TSNode start, std::string_view wanted, uint32_t max_depth) {
  std::optional<TSNode> found;
  walk(start, [&](TSNode node, const WalkPosition& at) {
    if (kind(node) == wanted) {
      found = node;
      return Visit::stop;
    }
    return at.depth < max_depth ? Visit::descend : Visit::skip;
  });
  return found;
}

}  // namespace zarn::parser

// The SQL grammar's scanner drops the tag it read when a dollar-quoted string opens with the tag that is
// already open, a few bytes on that rare input; LeakSanitizer builds must not report it. (Its leak on every
// deserialisation is mended where the scanner is built.) The symbol is read only by the sanitizer runtime,
// and lives here so that every program that parses links it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:tree_sitter_sql_external_scanner_scan\n";
}
