#include "parser/parse.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "parser/decode.hpp"
#include "parser/extractors.hpp"
#include "parser/relative_path.hpp"
#include "parser/reparse.hpp"
#include "prose_compress/rules.hpp"
#include "utils/read_file.hpp"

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

// Docstrings are shown to agents and searched: the rule-based compressor shortens them, and a text it would
// lengthen stays as written. The manifest route keeps its summaries.
void compress_docstrings(std::vector<db::Node>& nodes) {
  const prose_compress::CompressOptions options{
      .preserve = {}, .protect_keyword_lines = true, .level = prose_compress::ProseLevel::Lite};
  for (db::Node& node : nodes) {
    if (!node.docstring || node.docstring->empty()) continue;
    std::string compressed = prose_compress::rules::compress(*node.docstring, options);
    if (compressed.size() <= node.docstring->size()) node.docstring = std::move(compressed);
  }
}

ParseResult parse_grammar(const GrammarRoute& route, const SourceFile& base, std::string_view text) {
  ParseResult result;
  result.language = std::string(base.language_name);
  if (base.language == Language::Css && is_minified_style_sheet(text)) return result;
  const Tree tree = parse_tree(route.grammar(), text);
  SourceFile file = base;
  file.root = ts_tree_root_node(tree.get());
  if (route.extract) route.extract(file, result);
  result.first_error_line = first_error_line(file.root);
  if (route.extract && route.restarts_at && result.first_error_line)
    reparse_after_errors(route, file, *result.first_error_line, result);
  if (file.language == Language::JavaScript || file.language == Language::JavaScriptJsx)
    for (db::Node& node : result.nodes) node.language = result.language;
  if (result.imports.empty()) collect_generic_imports(file, result.imports);
  make_fqns_unique(result.nodes);
  return result;
}

}  // namespace

ParseResult parse_file(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::string bytes;
  try {
    bytes = utils::read_file(path);  // never a device or a pipe that a link names
  } catch (Error& e) {
    throw std::move(e).context(fmt::format("Cannot read file {}", path.string()));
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
  const std::optional<GrammarRoute> route = grammar_route(*language);
  ParseResult result = route ? parse_grammar(*route, file, text) : parse_without_grammar(file);
  if (*language != Language::JsonManifest) compress_docstrings(result.nodes);
  return result;
}

}  // namespace zarn::parser
