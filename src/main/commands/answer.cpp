#include "main/commands/answer.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/traversal.hpp"
#include "main/commands/query_support.hpp"

namespace zarn::main::commands {
namespace {

namespace qe = graph::query_engine;

constexpr size_t kMaxSymbols = 8;
constexpr int64_t kMaxDefinitions = 64;
constexpr size_t kShownDefinitions = 6;
constexpr size_t kDefinitionsWithCallers = 3;
constexpr size_t kMinSymbolBytes = 3;
constexpr int kNoConfidentAnswer = 5;

constexpr std::string_view kDefinitionLookup =
    "SELECT id, type, name, fqn, file_path, start_line, end_line, signature, return_type, docstring, "
    "is_exported, is_async, is_test, raw_body, skeleton_standard, skeleton_minimal, language FROM nodes "
    "WHERE name = ? COLLATE NOCASE ORDER BY file_path, start_line LIMIT ?";
constexpr std::string_view kFewerNames =
    "(zarn knows {} of the {} names asked for; the rest are not symbols in this index — run the raw grep "
    "for those.)\n";
constexpr std::string_view kClosing =
    "(answered from the local index: definitions and callers, not text matches. Raw grep still finds "
    "occurrences in comments, literals and unparsed files.)\n";

// At least 3 bytes of letters, digits, "$" and "_", beginning with a letter or "_".
bool is_valid_symbol(std::string_view symbol) {
  if (symbol.size() < kMinSymbolBytes) return false;
  size_t pos = 0;
  const char32_t first = text::decode(symbol, pos);
  if (first != '_' && !text::is_alphabetic(first)) return false;
  while (pos < symbol.size()) {
    const char32_t c = text::decode(symbol, pos);
    if (c != '$' && c != '_' && !text::is_alphanumeric(c)) return false;
  }
  return true;
}

// The repository's index, opened once for every name; none without one or when it cannot be opened.
std::shared_ptr<const db::GraphDb> open_index() {
  try {
    if (auto index = open_existing_index(working_root())) {
      return std::make_shared<const db::GraphDb>(std::move(*index));
    }
  } catch (const Error&) {
  }
  return nullptr;
}

// The first definitions by path and line, before any filter; a failing query finds none.
std::vector<db::Node> definitions(const db::GraphDb& index, const std::string& symbol) {
  std::vector<db::Node> nodes;
  try {
    auto lease = index.connection();
    auto statement = lease->prepare(kDefinitionLookup).bind_all(symbol, kMaxDefinitions);
    if (!statement.step()) return nodes;
    const db::NodeColumns columns(statement);
    do {
      nodes.push_back(db::node_from_row(statement, columns));
    } while (statement.step());
  } catch (const Error&) {
    nodes.clear();
  }
  return nodes;
}

void keep_selected(std::vector<db::Node>& nodes, const Answer& command) {
  if (!command.ext.empty()) {
    std::erase_if(nodes, [&](const db::Node& n) { return !extension_matches_any(command.ext, n.file_path); });
  }
  std::string_view prefix = command.under;
  while (prefix.starts_with("./")) prefix.remove_prefix(2);
  std::erase_if(nodes, [&](const db::Node& n) { return !n.file_path.starts_with(prefix); });
}

// The distinct caller lines of the first definitions, each definition giving at most `cap` of them.
std::vector<std::string> caller_lines(const qe::QueryEngine& engine, const std::vector<db::Node>& shown,
                                      uint64_t cap) {
  std::vector<std::string> lines;
  if (cap == 0) return lines;
  for (size_t d = 0; d < std::min(shown.size(), kDefinitionsWithCallers); ++d) {
    std::vector<qe::TraversalHit> hits;
    try {
      hits = qe::call_sites(engine, shown[d]);
    } catch (const Error&) {
      continue;
    }
    uint64_t taken = 0;
    for (const qe::TraversalHit& hit : hits) {
      if (taken++ == cap) break;
      std::string line =
          fmt::format("  {}:{}  {}  ({})", hit.node.file_path,
                      hit.call_site_line.value_or(hit.node.start_line), hit.node.name, hit.relation);
      if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
    }
  }
  return lines;
}

// The answer block of one name; none when it has no definition after the filters.
std::optional<std::string> answer_block(const qe::QueryEngine& engine, const Answer& command,
                                        const std::string& symbol) {
  std::vector<db::Node> found = definitions(*engine.db, symbol);
  keep_selected(found, command);
  const size_t total = found.size();
  if (total == 0) return std::nullopt;
  found.resize(std::min(total, kShownDefinitions));
  std::string block = total > found.size()
                          ? fmt::format("zarn: {} of {} definition(s) of `{}`\n", found.size(), total, symbol)
                          : fmt::format("zarn: {} definition(s) of `{}`\n", total, symbol);
  for (const db::Node& node : found) {
    block += fmt::format("  {}:{}-{}  {} {}\n", node.file_path, node.start_line, node.end_line, node.type,
                         node.name);
  }
  const std::vector<std::string> callers = caller_lines(engine, found, command.callers);
  if (!callers.empty()) {
    block += fmt::format("\n\ncallers ({}):\n", callers.size());
    const size_t printed = static_cast<size_t>(std::min<uint64_t>(callers.size(), command.callers));
    for (size_t i = 0; i < printed; ++i) block += callers[i] + "\n";
  }
  return block + "\n";
}

}  // namespace

bool extension_matches_any(const std::vector<std::string>& patterns, std::string_view path) {
  const size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view pattern) {
    pattern.remove_prefix(std::min(pattern.find_first_not_of('*'), pattern.size()));
    pattern.remove_prefix(std::min(pattern.find_first_not_of('.'), pattern.size()));
    return text::equals_ignore_ascii_case(extension, pattern);
  });
}

int answer(const Answer& command) {
  const size_t looked_up = std::min(command.symbols.size(), kMaxSymbols);
  std::optional<qe::QueryEngine> engine;
  std::string answers;
  size_t answered = 0;
  for (size_t i = 0; i < looked_up; ++i) {
    const std::string& symbol = command.symbols[i];
    if (!is_valid_symbol(symbol)) continue;
    if (!engine) {
      auto index = open_index();
      if (!index) break;
      engine = qe::QueryEngine{{}, {}, std::move(index)};
    }
    if (auto block = answer_block(*engine, command, symbol)) {
      answers += *block;
      ++answered;
    }
  }
  if (answered == 0 || (command.require_all && answered < looked_up)) return kNoConfidentAnswer;
  if (answered < command.symbols.size()) {
    answers += fmt::format(fmt::runtime(kFewerNames), answered, command.symbols.size());
  }
  write_out(stdout, answers + std::string(kClosing));
  return 0;
}

}  // namespace zarn::main::commands
