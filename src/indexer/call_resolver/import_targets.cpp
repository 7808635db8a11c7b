#include "indexer/call_resolver/import_targets.hpp"

#include <algorithm>
#include <tuple>

#include "db/graph_db/edges.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// One edge while the table is built: its target and how sure it is.
struct Choice {
  uint32_t target;
  float confidence;
};

}  // namespace

ImportTargets ImportTargets::load(const db::GraphDb& db) {
  ImportTargets table;
  std::unordered_map<std::string, uint32_t, FileHash, std::equal_to<>> target_by_id;
  std::unordered_map<std::string, std::vector<Choice>, FileHash, std::equal_to<>> choices;
  db::for_each_import_target(db, [&](const db::ImportTargetView& edge) {
    auto target = target_by_id.find(edge.target_id);
    if (target == target_by_id.end()) {
      target = target_by_id.emplace(std::string(edge.target_id), static_cast<uint32_t>(table.targets_.size()))
                   .first;
      table.targets_.push_back(
          {std::string(edge.imported_name), std::string(edge.target_fqn), std::string(edge.target_id)});
    }
    auto file = choices.find(edge.caller_file);
    if (file == choices.end())
      file = choices.emplace(std::string(edge.caller_file), std::vector<Choice>{}).first;
    file->second.push_back({target->second, static_cast<float>(edge.confidence)});
  });

  const std::vector<Target>& targets = table.targets_;
  const auto rank = [&](const Choice& c) {
    return std::make_tuple(std::string_view(targets[c.target].name), -c.confidence,
                           std::string_view(targets[c.target].fqn));
  };
  for (auto& [file, list] : choices) {
    std::ranges::sort(list, {}, rank);
    std::vector<uint32_t>& chosen = table.by_file_[file];
    for (const Choice& choice : list) {
      if (chosen.empty() || targets[chosen.back()].name != targets[choice.target].name)
        chosen.push_back(choice.target);
    }
    std::vector<Choice>().swap(list);
  }
  return table;
}

std::optional<ImportTargetRef> ImportTargets::find(std::string_view file, std::string_view name) const {
  const auto found = by_file_.find(file);
  if (found == by_file_.end()) return std::nullopt;
  const std::vector<uint32_t>& chosen = found->second;
  const auto at = std::ranges::lower_bound(
      chosen, name, {}, [&](uint32_t target) -> std::string_view { return targets_[target].name; });
  if (at == chosen.end() || targets_[*at].name != name) return std::nullopt;
  return ImportTargetRef{targets_[*at].fqn, targets_[*at].id};
}

}  // namespace zarn::indexer::call_resolver
