#include "indexer/ast_diff.hpp"

#include <fmt/core.h>

#include <initializer_list>
#include <set>

namespace zarn::indexer::incremental {
namespace {

using db::AstDiff;
using db::AstDiffKind;

// FNV-1a of the pieces in turn: stable across runs and builds; a present body never hashes to 0.
uint64_t body_hash(std::initializer_list<std::string_view> pieces) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::string_view piece : pieces) {
    for (unsigned char c : piece) hash = (hash ^ c) * 0x100000001b3ULL;
  }
  return hash == 0 ? 1 : hash;
}

uint64_t body_hash(const std::optional<std::string>& body) {
  return body ? body_hash({*body}) : 0;
}

bool continues_word(unsigned char c) {
  return c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// Where `name` first stands as a whole word in `text`, as the declaration spells it.
size_t first_word(std::string_view text, std::string_view name) {
  if (name.empty()) return std::string_view::npos;
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !continues_word(text[at - 1])) && (end == text.size() || !continues_word(text[end])))
      return at;
  }
  return std::string_view::npos;
}

// The body with its first `name` cut out: two bodies that differ only in the name they declare are the
// same code under two names.
uint64_t unnamed_body_hash(const std::optional<std::string>& body, std::string_view name) {
  if (!body) return 0;
  const std::string_view text = *body;
  const size_t at = first_word(text, name);
  if (at == std::string_view::npos) return body_hash({text});
  return body_hash({text.substr(0, at), text.substr(at + name.size())});
}

std::string exported_snippet(bool exported) {
  return exported ? "exported: true" : "exported: false";
}

const SymbolSnapshot* rename_target(const SymbolSnapshot& removed, const SymbolSnapshots& old_symbols,
                                    const SymbolSnapshots& new_symbols) {
  if (removed.unnamed_body_hash == 0) return nullptr;
  for (const auto& [fqn, candidate] : new_symbols) {
    if (!old_symbols.contains(fqn) && candidate.type == removed.type &&
        candidate.unnamed_body_hash == removed.unnamed_body_hash) {
      return &candidate;
    }
  }
  return nullptr;
}

void append_changes(std::vector<AstDiff>& diffs, const SymbolSnapshot& was, const SymbolSnapshot& now) {
  if (was.signature != now.signature) {
    diffs.push_back({now.fqn, AstDiffKind::signature_changed, fmt::format("`{}` signature changed", now.name),
                     was.signature, now.signature});
  } else if (was.body_hash != now.body_hash) {
    diffs.push_back(
        {now.fqn, AstDiffKind::body_changed, fmt::format("`{}` implementation modified", now.name)});
  }
  if (was.is_exported != now.is_exported) {
    diffs.push_back(
        {now.fqn, AstDiffKind::visibility_changed,
         fmt::format("`{}` {}", now.name, now.is_exported ? "now exported" : "no longer exported"),
         exported_snippet(was.is_exported), exported_snippet(now.is_exported)});
  }
}

}  // namespace

SymbolSnapshots snapshot_symbols(const std::vector<db::Node>& nodes) {
  SymbolSnapshots snapshots;
  for (const db::Node& node : nodes) {
    snapshots.insert_or_assign(
        node.fqn,
        SymbolSnapshot{node.fqn, node.name, node.type, node.signature.value_or(""), body_hash(node.raw_body),
                       unnamed_body_hash(node.raw_body, node.name), node.is_exported});
  }
  return snapshots;
}

std::vector<AstDiff> compute_ast_diffs(const std::vector<db::Node>& old_nodes,
                                       const std::vector<db::Node>& new_nodes, std::string_view file_path) {
  const SymbolSnapshots old_symbols = snapshot_symbols(old_nodes);
  const SymbolSnapshots new_symbols = snapshot_symbols(new_nodes);
  std::vector<AstDiff> diffs;

  std::set<std::string, std::less<>> renamed_to;
  for (const auto& [fqn, was] : old_symbols) {
    if (new_symbols.contains(fqn)) continue;
    if (const SymbolSnapshot* target = rename_target(was, old_symbols, new_symbols)) {
      diffs.push_back({fqn, AstDiffKind::renamed, fmt::format("`{}` renamed to `{}`", was.name, target->name),
                       was.signature, target->signature, target->fqn});
      renamed_to.insert(target->fqn);
    } else {
      diffs.push_back({fqn, AstDiffKind::removed,
                       fmt::format("{} `{}` removed from {}", was.type, was.name, file_path), was.signature,
                       std::nullopt});
    }
  }
  for (const auto& [fqn, now] : new_symbols) {
    if (old_symbols.contains(fqn) || renamed_to.contains(fqn)) continue;
    diffs.push_back({fqn, AstDiffKind::added,
                     fmt::format("{} `{}` added to {}", now.type, now.name, file_path), std::nullopt,
                     now.signature});
  }
  for (const auto& [fqn, now] : new_symbols) {
    if (auto was = old_symbols.find(fqn); was != old_symbols.end()) append_changes(diffs, was->second, now);
  }
  return diffs;
}

}  // namespace zarn::indexer::incremental
