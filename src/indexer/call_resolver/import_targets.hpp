#pragma once
// What the bare-call ladder asks of the IMPORTS edges: for an importing file and a called name, the surest
// target, the one of highest confidence and then of least fqn. A package import reaches every exported
// symbol of the package, so a graph may hold millions of these edges: the table keeps each target's text
// once and four bytes an importing file and name. Built before the scan; read-only afterwards, by any
// thread.

#include <cstdint>
#include <functional>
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
  // Every IMPORTS edge of the index, read in one pass.
  static ImportTargets load(const db::GraphDb& db);

  std::optional<ImportTargetRef> find(std::string_view file, std::string_view name) const;

private:
  struct Target {
    std::string name;
    std::string fqn;
    std::string id;
  };

  // Lets the table be searched by a view of the file's name.
  struct FileHash {
    using is_transparent = void;
    size_t operator()(std::string_view file) const { return std::hash<std::string_view>{}(file); }
  };

  std::vector<Target> targets_;
  // Importing file to its targets, one a name, ordered by name.
  std::unordered_map<std::string, std::vector<uint32_t>, FileHash, std::equal_to<>> by_file_;
};

}  // namespace zarn::indexer::call_resolver
