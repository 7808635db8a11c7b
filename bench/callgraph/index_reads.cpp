#include "index_reads.hpp"

#include <algorithm>
#include <array>
#include <random>

namespace zarn::bench::callgraph {
namespace {

constexpr std::array<std::string_view, 2> kSampled{"function", "method"};
constexpr std::array<std::string_view, 4> kCallables{"function", "method", "constructor", "arrow_function"};
constexpr std::array<std::string_view, 3> kConstructingLanguages{"python", "typescript", "javascript"};

bool is_one_of(std::string_view value, std::span<const std::string_view> list) {
  return std::ranges::find(list, value) != list.end();
}

}  // namespace

IndexNodes::IndexNodes(db::Connection& index, std::string_view language) {
  db::Statement rows = index.prepare_once(
      "SELECT fqn, name, type, file_path, start_line, end_line FROM nodes "
      "WHERE language = ?1 AND type NOT IN ('file', 'module') ORDER BY fqn");
  rows.bind(1, language);
  while (rows.step()) {
    IndexNode node{rows.text(0), rows.text(1), rows.text(2), rows.text(3), rows.integer(4), rows.integer(5)};
    by_file_[node.file].push_back(std::move(node));
  }
}

const IndexNode* IndexNodes::innermost(const std::string& file, int64_t line) const {
  const auto found = by_file_.find(file);
  if (found == by_file_.end()) return nullptr;
  const IndexNode* best = nullptr;
  for (const IndexNode& node : found->second) {
    if (node.start_line > line || line > node.end_line) continue;
    if (!best || node.end_line - node.start_line < best->end_line - best->start_line) best = &node;
  }
  return best;
}

const IndexNode* IndexNodes::named_callable(const std::string& file, std::string_view name, int64_t line,
                                            std::string_view language) const {
  const auto found = by_file_.find(file);
  if (found == by_file_.end()) return nullptr;
  const IndexNode* best = nullptr;
  const auto distance = [&](const IndexNode& n) {
    return n.start_line >= line ? n.start_line - line : (line - n.start_line) + (int64_t{1} << 40);
  };
  for (const IndexNode& node : found->second) {
    if (node.name != name || !is_call_target(node.type, language)) continue;
    if (!best || distance(node) < distance(*best)) best = &node;
  }
  return best;
}

std::vector<const IndexNode*> IndexNodes::sample(size_t count, uint64_t seed) const {
  std::vector<const IndexNode*> all;
  for (const auto& [file, nodes] : by_file_) {
    for (const IndexNode& node : nodes) {
      if (is_one_of(node.type, kSampled)) all.push_back(&node);
    }
  }
  std::ranges::sort(all, {}, &IndexNode::fqn);
  // The standard's distributions differ between libraries; a plain remainder does not.
  std::mt19937_64 random(seed);
  for (size_t i = all.size(); i > 1; --i) std::swap(all[i - 1], all[random() % i]);
  all.resize(std::min(count, all.size()));
  std::ranges::sort(all, [](const IndexNode* a, const IndexNode* b) {
    return std::tie(a->file, a->start_line, a->fqn) < std::tie(b->file, b->start_line, b->fqn);
  });
  return all;
}

bool is_call_target(std::string_view type, std::string_view language) {
  return is_one_of(type, kCallables) || (type == "class" && is_one_of(language, kConstructingLanguages));
}

std::map<std::string, double> calls_from(db::Connection& index, const std::string& fqn) {
  db::Statement rows = index.prepare(
      "SELECT t.fqn, MAX(e.confidence) FROM edges e JOIN nodes s ON s.id = e.source_id "
      "JOIN nodes t ON t.id = e.target_id WHERE s.fqn = ?1 AND e.type = 'CALLS' GROUP BY t.fqn");
  rows.bind(1, fqn);
  std::map<std::string, double> out;
  while (rows.step()) out.emplace(rows.text(0), rows.real(1));
  return out;
}

}  // namespace zarn::bench::callgraph
