// Which repository of the workspace holds a path written in a manifest or a document.

#include "multi_repo/cross_repo.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

// "." dropped and each ".." taking back the last name kept, never the root.
fs::path lexically_normal(const fs::path& path) {
  fs::path out;
  size_t names = 0;
  for (const fs::path& part : path) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (names > 0) {
        out = out.parent_path();
        --names;
      }
      continue;
    }
    out /= part;
    if (part != path.root_path() && part != path.root_directory()) ++names;
  }
  return out;
}

fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? lexically_normal(path) : canonical;
}

}  // namespace

std::optional<config::ResolvedRepo> resolve_path_to_repo(std::string_view reference, const fs::path& base,
                                                         const std::vector<config::ResolvedRepo>& repos,
                                                         std::string_view skip_alias) {
  std::string_view rest = reference.substr(0, reference.find_first_of("?#"));
  while (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  const fs::path target = resolved(base / rest);
  for (const config::ResolvedRepo& repo : repos) {
    if (repo.alias != skip_alias && utils::starts_with_components(target, resolved(repo.repo_path))) {
      return repo;
    }
  }
  return std::nullopt;
}

}  // namespace zarn::multi_repo
