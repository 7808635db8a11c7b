#include "indexer/call_resolver/import_targets.hpp"

#include <algorithm>
#include <tuple>

#include "db/graph_db/edges.hpp"

namespace zarn::indexer::call_resolver {

ImportTargets ImportTargets::load(const db::GraphDb& db) {
  ImportTargets table;
  ByText<uint32_t> target_by_id;
  const auto target_of = [&](std::string_view id, std::string_view name, std::string_view fqn) {
    auto target = target_by_id.find(id);
    if (target == target_by_id.end()) {
      target = target_by_id.emplace(std::string(id), static_cast<uint32_t>(table.targets_.size())).first;
      table.targets_.push_back({std::string(name), std::string(fqn), std::string(id)});
    }
    return target->second;
  };

  ByText<std::vector<Choice>> choices;
  db::for_each_import_target(db, [&](const db::ImportTargetView& edge) {
    const uint32_t target = target_of(edge.target_id, edge.imported_name, edge.target_fqn);
    auto file = choices.find(edge.caller_file);
    if (file == choices.end())
      file = choices.emplace(std::string(edge.caller_file), std::vector<Choice>{}).first;
    file->second.push_back({target, static_cast<float>(edge.confidence)});
  });

  ByText<uint32_t> folder_index;
  db::for_each_folder_import(db, [&](const db::FolderImportView& import) {
    auto folder = folder_index.find(import.folder);
    if (folder == folder_index.end()) {
      folder = folder_index.emplace(std::string(import.folder), static_cast<uint32_t>(table.folders_.size()))
                   .first;
      table.folders_.emplace_back();
    }
    auto file = table.folders_by_file_.find(import.caller_file);
    if (file == table.folders_by_file_.end())
      file =
          table.folders_by_file_.emplace(std::string(import.caller_file), std::vector<FolderChoice>{}).first;
    file->second.push_back({folder->second, static_cast<float>(import.confidence)});
  });
  if (!folder_index.empty()) {
    db::for_each_exported_node(db, [&](const db::ExportedNodeView& node) {
      const auto folder = folder_index.find(db::folder_of(node.file_path));
      if (folder == folder_index.end()) return;
      table.folders_[folder->second].push_back({target_of(node.id, node.name, node.fqn), 0.0f});
    });
  }

  const std::vector<Target>& targets = table.targets_;
  const auto rank = [&](const Choice& c) {
    return std::make_tuple(std::string_view(targets[c.target].name), -c.confidence,
                           std::string_view(targets[c.target].fqn));
  };
  for (auto& [file, list] : choices) {
    std::ranges::sort(list, {}, rank);
    std::vector<Choice>& chosen = table.by_file_[file];
    for (const Choice& choice : list) {
      if (chosen.empty() || targets[chosen.back().target].name != targets[choice.target].name)
        chosen.push_back(choice);
    }
    std::vector<Choice>().swap(list);
  }
  for (std::vector<Choice>& folder : table.folders_) std::ranges::sort(folder, {}, rank);
  return table;
}

const ImportTargets::Choice* ImportTargets::named(const std::vector<Choice>& list,
                                                  std::string_view name) const {
  const auto at = std::ranges::lower_bound(
      list, name, {}, [&](const Choice& choice) -> std::string_view { return targets_[choice.target].name; });
  return at == list.end() || targets_[at->target].name != name ? nullptr : &*at;
}

std::optional<ImportTargetRef> ImportTargets::find(std::string_view file, std::string_view name) const {
  std::optional<Choice> best;
  const auto consider = [&](uint32_t target, float confidence) {
    if (!best || std::make_tuple(-confidence, std::string_view(targets_[target].fqn)) <
                     std::make_tuple(-best->confidence, std::string_view(targets_[best->target].fqn)))
      best = Choice{target, confidence};
  };
  if (const auto found = by_file_.find(file); found != by_file_.end()) {
    if (const Choice* choice = named(found->second, name)) consider(choice->target, choice->confidence);
  }
  if (const auto found = folders_by_file_.find(file); found != folders_by_file_.end()) {
    for (const FolderChoice& folder : found->second) {
      if (const Choice* choice = named(folders_[folder.folder], name))
        consider(choice->target, folder.confidence);
    }
  }
  if (!best) return std::nullopt;
  return ImportTargetRef{targets_[best->target].fqn, targets_[best->target].id};
}

}  // namespace zarn::indexer::call_resolver
