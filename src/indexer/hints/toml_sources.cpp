// The TOML sources of hints that other tools own: pyproject.toml and Cargo.toml.

#include <toml++/toml.h>

#include "base/error.hpp"
#include "indexer/hints/sources.hpp"
#include "indexer/hints/toml_file.hpp"

namespace zarn::indexer::hints::detail {
namespace {

// Each string of the array, key by its last component, fills a package not yet known.
void fill_packages_by_last_component(const toml::node_view<const toml::node> list, ProjectHints& hints) {
  const toml::array* array = list.as_array();
  if (!array) return;
  for (const toml::node& element : *array) {
    if (const auto* path = element.as_string())
      hints.project_packages.try_emplace(last_component(path->get()), path->get());
  }
}

}  // namespace

std::string last_component(std::string_view path) {
  std::string_view last;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view piece = path.substr(start, end - start);
    if (!piece.empty() && piece != ".") last = piece;
    start = end + 1;
  }
  return std::string(last.empty() || last == ".." ? path : last);
}

void add_python_packages(const fs::path& file, ProjectHints& hints) {
  const toml::table project = read_toml_file(file);
  if (const toml::array* poetry = project["tool"]["poetry"]["packages"].as_array()) {
    for (const toml::node& element : *poetry) {
      const toml::table* entry = element.as_table();
      const auto* include = entry ? entry->get_as<std::string>("include") : nullptr;
      if (!include) continue;
      const auto* from = entry->get_as<std::string>("from");
      hints.project_packages[include->get()] =
          from && !from->get().empty() ? join_base_url(from->get(), include->get()) : include->get();
    }
  }
  fill_packages_by_last_component(project["tool"]["hatch"]["build"]["targets"]["wheel"]["packages"], hints);
}

void add_cargo_members(const fs::path& file, ProjectHints& hints) {
  const toml::table manifest = read_toml_file(file);
  fill_packages_by_last_component(manifest["workspace"]["members"], hints);
}

}  // namespace zarn::indexer::hints::detail
