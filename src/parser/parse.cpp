#include "parser/parse.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/error.hpp"
#include "parser/decode.hpp"
#include "parser/extractors.hpp"
#include "parser/relative_path.hpp"

namespace zarn::parser {
namespace {

// A style sheet of at least this many bytes whose lines average more than kMinifiedLineBytes is minified:
// one long line that no walk needs to see.
constexpr size_t kMinifiedCheckBytes = 2000;
constexpr size_t kMinifiedLineBytes = 400;

bool is_minified_style_sheet(std::string_view text) {
  if (text.size() < kMinifiedCheckBytes) return false;
  size_t lines = std::count(text.begin(), text.end(), '\n');
  if (!text.ends_with('\n')) ++lines;
  return text.size() / std::max<size_t>(lines, 1) > kMinifiedLineBytes;
}

ParseResult parse_grammar(const GrammarRoute& route, const SourceFile& base, std::string_view text) {
  ParseResult result;
  result.language = std::string(base.language_name);
  if (base.language == Language::Css && is_minified_style_sheet(text)) return result;
  const Tree tree = parse_tree(route.grammar(), text);
  SourceFile file = base;
  file.root = ts_tree_root_node(tree.get());
  if (route.extract) route.extract(file, result);
  if (file.language == Language::JavaScript || file.language == Language::JavaScriptJsx)
    for (db::Node& node : result.nodes) node.language = result.language;
  if (result.imports.empty()) collect_generic_imports(file, result.imports);
  result.first_error_line = first_error_line(file.root);
  make_fqns_unique(result.nodes);
  return result;
}

}  // namespace

ParseResult parse_file(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (!in.good() && !in.eof()) {
    throw Error(std::string(std::strerror(errno))).context(fmt::format("Cannot read file {}", path.string()));
  }
  return parse_source(bytes, path, root);
}

ParseResult parse_source(std::string_view bytes, const std::filesystem::path& path,
                         const std::filesystem::path& root) {
  const std::optional<Language> language = detect_language(path.native());
  if (!language) throw Error::format("Unsupported language for file {}", path.string());
  const std::string text = decode_source(bytes);
  const std::string relative = relative_path(path, root);
  const SourceFile file{.root = {},
                        .text = text,
                        .path = relative,
                        .language = *language,
                        .language_name = language_name(*language)};
  if (const std::optional<GrammarRoute> route = grammar_route(*language))
    return parse_grammar(*route, file, text);
  return parse_without_grammar(file);
}

}  // namespace zarn::parser
