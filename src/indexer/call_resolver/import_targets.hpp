#pragma once
// What the bare-call ladder asks of the IMPORTS edges: for an importing file and a called name, the surest
// target, the one of highest confidence and then of least fqn. A folder import reaches every exported
// symbol of the folder, so the table keeps those the way the index does: the importing file names its
// folders, and each folder lists its exported symbols once, however many files import it. Built before the
// scan; read-only afterwards, by any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::call_resolver {

struct ImportTargetRef {
  std::string_view fqn;
  std::string_view id;
};

class ImportTargets {
public:
  // Every IMPORTS edge of the index, stored or standing for a folder import, read in one pass each.
  static ImportTargets load(const db::GraphDb& db);

  std::optional<ImportTargetRef> find(std::string_view file, std::string_view name) const;

private:
  struct Target {
    std::string name;
    std::string fqn;
    std::string id;
  };
  // One target as a file may reach it.
  struct Choice {
    uint32_t target;
    float confidence;
  };
  struct FolderChoice {
    uint32_t folder;
    float confidence;
  };

  // Lets the tables be searched by a view of the file's name.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <typename Value>
  using ByText = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  // The first entry of `list` (ordered by name) that has the name.
  const Choice* named(const std::vector<Choice>& list, std::string_view name) const;

  std::vector<Target> targets_;
  // Importing file to its stored edges' targets, the surest one a name, ordered by name.
  ByText<std::vector<Choice>> by_file_;
  // An imported folder's exported symbols, by name and then fqn (confidence unused); and the folders that
  // each file imports.
  std::vector<std::vector<Choice>> folders_;
  ByText<std::vector<FolderChoice>> folders_by_file_;
};

}  // namespace zarn::indexer::call_resolver
