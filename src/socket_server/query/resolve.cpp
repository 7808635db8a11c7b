#include "socket_server/query/resolve.hpp"

#include <fmt/core.h>
#include <fmt/format.h>

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/nodes.hpp"
#include "ir/codec/render.hpp"
#include "multi_repo/registry.hpp"
#include "socket_server/coerce.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/repos.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kSeparator = "::";

constexpr std::string_view kNodeInFileSql =
    "SELECT id, type, name, fqn, file_path, start_line, end_line, signature, return_type, docstring, "
    "is_exported, is_async, is_test, raw_body, skeleton_standard, skeleton_minimal, language FROM nodes "
    "WHERE name = ? AND file_path = ? ORDER BY length(fqn) ASC LIMIT 1";

// The name a name or signature text declares; the text itself when it declares none.
std::string_view declared_or_self(std::string_view text) {
  std::optional<std::string_view> name = ir::codec::declared_name(text);
  return name && !name->empty() ? *name : text;
}

std::string_view last_segment(std::string_view ref) {
  const size_t at = ref.rfind(kSeparator);
  return at == std::string_view::npos ? ref : ref.substr(at + kSeparator.size());
}

bool has_node(const db::GraphDb& db, std::string_view fqn) {
  try {
    return db::get_node_by_fqn(db, fqn).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> fqn_in_file(const db::GraphDb& db, std::string_view ref) {
  const size_t at = ref.find(kSeparator);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view file = ref.substr(0, at), rest = ref.substr(at + kSeparator.size());
  if (rest.find(kSeparator) != std::string_view::npos) return std::nullopt;
  try {
    auto lease = db.connection();
    auto statement = lease->prepare(kNodeInFileSql);
    statement.bind_all(declared_or_self(rest), file);
    if (statement.step()) return db::node_from_row(statement).fqn;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<std::string> only_node_named(const db::GraphDb& db, std::string_view ref) {
  try {
    std::vector<db::Node> nodes = db::get_nodes_by_name(db, declared_or_self(last_segment(ref)));
    if (nodes.size() == 1) return std::move(nodes.front().fqn);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The alias a "<prefix>::" names, when it is one: a served alias, else one the repository cache knows.
std::optional<std::string_view> alias_prefix(const ConnectionState& state, std::string_view ref) {
  const size_t at = ref.find(kSeparator);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = ref.substr(0, at);
  if (prefix.find_first_of("/.") != std::string_view::npos) return std::nullopt;
  const std::vector<std::string> aliases = answerable_aliases(state);
  if (prefix.empty() || std::find(aliases.begin(), aliases.end(), prefix) == aliases.end())
    return std::nullopt;
  return prefix;
}

std::optional<ResolvedSymbol> resolve_in_alias(const ConnectionState& state, std::string_view alias,
                                               const std::string& n) {
  try {
    if (std::optional<ServedRepo> repo = find_repo(state, alias)) {
      std::string fqn = resolve_symbol_node(*repo->db, n);
      return ResolvedSymbol{std::move(repo->alias), std::move(repo->db), std::move(fqn)};
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::string resolve_symbol_node(const db::GraphDb& db, std::string_view ref) {
  if (has_node(db, ref)) return std::string(ref);
  if (std::optional<std::string> fqn = fqn_in_file(db, ref)) return std::move(*fqn);
  if (std::optional<std::string> fqn = only_node_named(db, ref)) return std::move(*fqn);
  return std::string(ref);
}

ResolvedSymbol resolve_symbol_across_repos(const ConnectionState& state, std::string_view ref) {
  const std::optional<std::string_view> alias = alias_prefix(state, ref);
  const std::string_view rest = alias ? ref.substr(alias->size() + kSeparator.size()) : ref;
  const std::string n = normalize_fqn(rest);
  if (alias) {
    if (std::optional<ResolvedSymbol> pinned = resolve_in_alias(state, *alias, n)) return std::move(*pinned);
  }
  // Every answerable repository is asked, the shard cache's included, opening one at a time.
  std::optional<ResolvedSymbol> found;
  // An exact fqn anywhere beats a guess from a name in an earlier repository.
  for (std::string_view exact : {rest, std::string_view(n)}) {
    visit_repos(state, [&](const ServedRepo& repo) {
      if (has_node(*repo.db, exact)) found = ResolvedSymbol{repo.alias, repo.db, std::string(exact)};
      return found.has_value();
    });
    if (found) return std::move(*found);
  }
  visit_repos(state, [&](const ServedRepo& repo) {
    std::string resolved = resolve_symbol_node(*repo.db, n);
    if (resolved != n) found = ResolvedSymbol{repo.alias, repo.db, std::move(resolved)};
    return found.has_value();
  });
  if (found) return std::move(*found);
  const ServedRepo& primary = state.primary();
  return {primary.alias, primary.db, n};
}

std::vector<std::string> find_cross_repo_refs(const ConnectionState& state, std::string_view fqn,
                                              std::string_view home) {
  const std::string_view name = last_segment(fqn);
  std::vector<std::string> lines;
  visit_repos(state, [&](const ServedRepo& repo) {
    if (repo.alias == home) return false;
    try {
      for (const db::Node& node : db::get_nodes_by_name(*repo.db, name)) {
        if (node.is_exported)
          lines.push_back(
              fmt::format("  [{}] `{}` ({}) — `{}`", repo.alias, node.fqn, node.type, node.file_path));
      }
    } catch (const std::exception&) {
    }
    return false;
  });
  if (state.registry && state.workspace_id) {
    try {
      for (const multi_repo::CrossRepoEdge& edge :
           multi_repo::cross_repo_edges_for_repo(*state.registry, *state.workspace_id, home)) {
        lines.push_back(fmt::format("  [{}→{}] `{}` ({}, confidence: {:.0f}%)", edge.source_repo,
                                    edge.target_repo, edge.source_fqn, edge.edge_type,
                                    edge.confidence * 100));
      }
    } catch (const std::exception&) {
      // An unreadable registry adds no lines.
    }
  }
  return lines;
}

std::string format_cross_repo_impact(const ConnectionState& state, std::string_view fqn,
                                     std::string_view home) {
  const std::vector<std::string> lines = find_cross_repo_refs(state, fqn, home);
  if (lines.empty()) return {};
  return fmt::format("\n\n## Cross-Repo Impact ({} hits)\n{}", lines.size(), fmt::join(lines, "\n"));
}

}  // namespace zarn::socket_server
