#include "parser/reparse.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace zarn::parser {
namespace {

constexpr std::string_view kJsTsOpenings[] = {
    "export ", "import ",    "declare ",       "class ",   "abstract ", "function",
    "async ",  "interface ", "type ",          "enum ",    "const ",    "let ",
    "var ",    "namespace ", "module.exports", "exports.", "/**",       "@"};

// Where a parse may start again: a line's first byte and its number.
struct Restart {
  size_t offset;
  uint32_t line;
};

// The start of every line of the text, for finding restarts without scanning from the top each time.
class LineStarts {
public:
  LineStarts(std::string_view text, bool (*restarts_at)(std::string_view))
      : text_(text), restarts_at_(restarts_at) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }

  // The first line after line `after` and at most `last` (both 1-based) that may open a declaration.
  std::optional<Restart> between(uint32_t after, uint32_t last) const {
    for (uint32_t line = after + 1; line <= last && line <= starts_.size(); ++line) {
      const size_t begin = starts_[line - 1];
      const size_t end = line < starts_.size() ? starts_[line] - 1 : text_.size();
      if (restarts_at_(text_.substr(begin, end - begin))) return Restart{begin, line};
    }
    return std::nullopt;
  }

private:
  std::string_view text_;
  bool (*restarts_at_)(std::string_view);
  std::vector<size_t> starts_;
};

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

// The first declaration that a broken top-level statement swallowed, from line `from` on: a line that may
// open one, inside the statement and after its error. An error whose statement holds none was recovered
// where it stood, and needs no second parse.
std::optional<Restart> swallowed(TSNode root, uint32_t from, const LineStarts& lines) {
  const auto inside = [&](TSNode statement) -> std::optional<Restart> {
    if (end_line(statement) < from || !ts_node_has_error(statement)) return std::nullopt;
    const uint32_t error = std::max(error_point(statement).value_or(start_line(statement)), from);
    return lines.between(error, end_line(statement));
  };
  if (ts_node_is_error(root)) return inside(root);
  for (TSNode statement : children(root)) {
    if (std::optional<Restart> found = inside(statement)) return found;
  }
  return std::nullopt;
}

}  // namespace

bool js_ts_restarts_at(std::string_view line) {
  return std::ranges::any_of(kJsTsOpenings,
                             [&](std::string_view opening) { return line.starts_with(opening); });
}

void reparse_after_errors(const GrammarRoute& route, const SourceFile& file, uint32_t first_error_line,
                          ParseResult& result) {
  const LineStarts lines(file.text, route.restarts_at);
  std::optional<Restart> restart = swallowed(file.root, first_error_line, lines);
  size_t reparsed = 0;
  for (int round = 0; round < kMaxReparses && restart; ++round) {
    reparsed += file.text.size() - restart->offset;
    if (reparsed > kMaxReparsedBytes) return;
    const std::string text = blanked_before(file.text, restart->offset);
    const std::optional<Tree> tree = try_parse_tree(route.grammar(), text);
    if (!tree) return;
    drop_from(restart->line, result);
    SourceFile rest = file;
    rest.root = ts_tree_root_node(tree->get());
    route.extract(rest, result);
    restart = swallowed(rest.root, restart->line, lines);
  }
}

}  // namespace zarn::parser
