#include "parser/reparse.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace zarn::parser {
namespace {

constexpr std::string_view kJsTsOpenings[] = {
    "export ", "import ",    "declare ",       "class ",   "abstract ", "function",
    "async ",  "interface ", "type ",          "enum ",    "const ",    "let ",
    "var ",    "namespace ", "module.exports", "exports.", "/**",       "@"};

// The byte offset of the first line after line `after` (1-based) that the route may restart at, and
// that line's number.
struct Restart {
  size_t offset;
  uint32_t line;
};
std::optional<Restart> next_restart(std::string_view text, uint32_t after,
                                    bool (*restarts_at)(std::string_view)) {
  size_t offset = 0;
  for (uint32_t line = 1; offset < text.size(); ++line) {
    const size_t end = std::min(text.find('\n', offset), text.size());
    if (line > after && restarts_at(text.substr(offset, end - offset))) return Restart{offset, line};
    offset = end + 1;
  }
  return std::nullopt;
}

// The text with every byte before `offset` a blank, line feeds kept: the parse of what follows sees the
// same bytes at the same offsets and rows as the file has.
std::string blanked_before(std::string_view text, size_t offset) {
  std::string out(text);
  for (size_t i = 0; i < offset; ++i)
    if (out[i] != '\n') out[i] = ' ';
  return out;
}

// Drops what the earlier passes found from `line` on, and the relations that reach it.
void drop_from(uint32_t line, ParseResult& result) {
  std::set<std::string, std::less<>> dropped;
  std::erase_if(result.nodes, [&](const db::Node& n) {
    if (n.start_line < line) return false;
    dropped.insert(n.id);
    return true;
  });
  std::erase_if(result.relations, [&](const RelationRecord& r) {
    return dropped.contains(r.source_id) || dropped.contains(r.target_id);
  });
  std::erase_if(result.imports, [&](const ImportRecord& r) { return r.line >= line; });
}

// Where the grammar lost its way: the first MISSING node, or inside the first ERROR node the first loose
// token or broken child. An ERROR that wraps a whole file starts at its first line but holds the sound
// statements before the trouble, which need no second parse.
std::optional<uint32_t> error_point(TSNode root) {
  std::optional<uint32_t> line;
  walk(root, [&](TSNode node) {
    if (line) return Visit::stop;
    if (ts_node_is_missing(node)) {
      line = start_line(node);
      return Visit::stop;
    }
    if (!ts_node_is_error(node)) return ts_node_has_error(node) ? Visit::descend : Visit::skip;
    for (TSNode child : children(node)) {
      if (ts_node_has_error(child) && !ts_node_is_error(child) && !ts_node_is_missing(child)) {
        line = error_point(child);
      } else if ((ts_node_child_count(child) == 0 && !ts_node_is_extra(child)) || ts_node_is_error(child) ||
                 ts_node_is_missing(child)) {
        line = start_line(child);
      }
      if (line) break;
    }
    if (!line) line = start_line(node);
    return Visit::stop;
  });
  return line;
}

}  // namespace

bool js_ts_restarts_at(std::string_view line) {
  return std::ranges::any_of(kJsTsOpenings,
                             [&](std::string_view opening) { return line.starts_with(opening); });
}

void reparse_after_errors(const GrammarRoute& route, const SourceFile& file, uint32_t first_error_line,
                          ParseResult& result) {
  std::optional<uint32_t> error_line = std::max(first_error_line, error_point(file.root).value_or(0));
  for (int round = 0; round < kMaxReparses && error_line; ++round) {
    const std::optional<Restart> restart = next_restart(file.text, *error_line, route.restarts_at);
    if (!restart) return;
    const std::string text = blanked_before(file.text, restart->offset);
    const std::optional<Tree> tree = try_parse_tree(route.grammar(), text);
    if (!tree) return;
    drop_from(restart->line, result);
    SourceFile rest = file;
    rest.root = ts_tree_root_node(tree->get());
    route.extract(rest, result);
    error_line = error_point(rest.root);
  }
}

}  // namespace zarn::parser
