#include "main/commands/query_support.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <tuple>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/fqn.hpp"
#include "graph/query_engine/flow_text.hpp"
#include "ir/codec/render.hpp"
#include "socket_server/query/ambiguity.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kNotFoundPrefix = "Node not found";
constexpr std::string_view kNotFoundHelp =
    "\n  No indexed symbol matches '{}'. Accepted forms: <file>::<Symbol>, <file>::<Class>::<member>, or a "
    "bare <Symbol> when it is unique in the index."
    "\n  Find the exact FQN with: zarn search <name> --json"
    "\n  (a file over max_file_size_kb is not indexed at all — .zarn/coverage.json lists those)";

// The name a signature or name text declares; the text itself when it declares none.
std::string declared_or_self(std::string_view text) {
  const auto name = ir::codec::declared_name(text);
  return std::string(name && !name->empty() ? *name : text);
}

// The look-up of one symbol in the index; a failing query finds nothing.
std::optional<std::string> find_symbol(const db::GraphDb& index, const std::string& symbol) {
  try {
    if (db::get_node_by_fqn(index, symbol)) return symbol;
    const size_t separator = symbol.find("::");
    if (separator != std::string::npos && symbol.find("::", separator + 2) == std::string::npos) {
      const std::string name = declared_or_self(std::string_view(symbol).substr(separator + 2));
      auto candidates = db::get_node_by_file_and_name(index, symbol.substr(0, separator), name);
      std::erase_if(candidates, [&](const db::Node& node) { return node.name != name; });
      const auto shortest = std::min_element(candidates.begin(), candidates.end(), [](auto& a, auto& b) {
        return text::char_count(a.fqn) < text::char_count(b.fqn);
      });
      if (shortest != candidates.end()) return shortest->fqn;
    }
    const size_t last = symbol.rfind("::");
    const auto named = db::get_nodes_by_name(
        index, declared_or_self(last == std::string::npos ? symbol : symbol.substr(last + 2)));
    if (named.size() == 1) return named.front().fqn;
  } catch (const Error&) {
  }
  return std::nullopt;
}

}  // namespace

fs::path working_folder() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  if (ec) throw Error::format("Cannot tell the current folder: {}", ec.message());
  return here;
}

fs::path working_root() {
  fs::path here = working_folder();
  return utils::find_repo_root(here).value_or(here);
}

std::optional<db::GraphDb> open_existing_index(const fs::path& root) {
  const fs::path path = utils::zarn_file(root, "index.db");  // refused before a look through a link
  if (!utils::path_exists(path)) return std::nullopt;
  return db::GraphDb::open_for_reading(path);
}

std::string no_index_text(const fs::path& root) {
  return fmt::format("No index at {}. Run `zarn index` first.", text::to_valid_utf8(root.native()));
}

std::string resolve_symbol_name(const db::GraphDb* index, std::string_view symbol) {
  std::string normalized = graph::normalize_fqn(symbol);
  std::string resolved = index ? find_symbol(*index, normalized).value_or(normalized) : normalized;
  if (resolved != symbol) write_out(stderr, fmt::format("\tresolved {} -> {}\n", symbol, resolved));
  return resolved;
}

Error format_symbol_not_found(const Error& error, std::string_view symbol, const db::GraphDb* index) {
  if (!error.message().starts_with(kNotFoundPrefix)) return error;
  if (index) {
    if (std::optional<std::string> ambiguous = socket_server::ambiguity_text(*index, symbol))
      return Error(error.message() + *ambiguous);
  }
  return Error(error.message() + fmt::format(fmt::runtime(kNotFoundHelp), symbol));
}

void print_logic_paths(const std::vector<graph::query_engine::LogicPath>& paths, std::string_view start,
                       std::string_view end, const graph::query_engine::ImpactLimit& limit) {
  write_out(stdout, graph::query_engine::logic_paths_text(paths, start, end, limit));
}

void write_out(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace zarn::main::commands
