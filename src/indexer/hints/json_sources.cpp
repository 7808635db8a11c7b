// The JSON sources of hints: the tsconfig-style files (with their comments removed) and package.json.

#include <system_error>
#include <vector>

#include "base/json.hpp"
#include "indexer/hints.hpp"
#include "indexer/hints/sources.hpp"
#include "utils/read_file.hpp"

namespace zarn::indexer::hints {
namespace {

// Editors' JSON files may repeat a key; the last one wins, as in any JSON reader of those tools.
constexpr json::ParseOptions kLenient{.reject_duplicate_keys = false};

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The member folders a workspace pattern names, root-relative: "packages/*" every folder in packages/,
// anything else the folder itself. A pattern that leaves the root names none.
std::vector<std::string> member_folders(const fs::path& root, std::string_view pattern) {
  const bool every = pattern.ends_with("/*");
  if (every) pattern.remove_suffix(2);
  const fs::path relative = fs::path(pattern).lexically_normal();
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") return {};
  if (!every) return {relative.generic_string()};
  std::vector<std::string> folders;
  std::error_code ec;
  for (fs::directory_iterator it(root / relative, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) folders.push_back((relative / it->path().filename()).generic_string());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// The name a member's package.json declares; none when it has none or cannot be read.
std::optional<std::string> package_name(const fs::path& folder) {
  try {
    const Json manifest = json::parse(utils::read_utf8_file(folder / "package.json"), kLenient);
    if (const Json* name = member(manifest, "name"); name && name->is_string())
      return name->get<std::string>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

std::string strip_json_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find('\n', i + 2);
      if (end == std::string_view::npos) break;
      i = end - 1;  // the line feed itself is kept
    } else {
      in_string = c == '"';
      out += c;
    }
  }
  return out;
}

std::string join_base_url(std::string_view base, std::string_view target) {
  while (base.ends_with('/')) base.remove_suffix(1);
  while (target.starts_with("./")) target.remove_prefix(2);
  if (base.empty() || base == ".") return std::string(target);
  return std::string(base).append("/").append(target);
}

namespace detail {

void add_path_aliases(const fs::path& file, ProjectHints& hints) {
  const Json config = json::parse(strip_json_comments(utils::read_utf8_file(file)), kLenient);
  const Json* options = member(config, "compilerOptions");
  if (!options) return;
  const Json* base_url = member(*options, "baseUrl");
  const std::string base = base_url && base_url->is_string() ? base_url->get<std::string>() : ".";
  const Json* paths = member(*options, "paths");
  if (!paths || !paths->is_object()) return;
  for (const auto& [key, value] : paths->items()) {
    if (!value.is_array()) continue;
    std::vector<std::string> targets;
    for (const Json& element : value) {
      if (element.is_string()) targets.push_back(join_base_url(base, element.get<std::string>()));
    }
    if (targets.empty()) continue;
    std::vector<std::string>& list = hints.path_aliases[key];
    list.insert(list.end(), targets.begin(), targets.end());
  }
}

void add_npm_workspaces(const fs::path& file, ProjectHints& hints) {
  const Json manifest = json::parse(utils::read_utf8_file(file), kLenient);
  const Json* list = member(manifest, "workspaces");
  if (list && list->is_object()) list = member(*list, "packages");
  if (!list || !list->is_array()) return;
  for (const Json& element : *list) {
    if (!element.is_string()) continue;
    const std::string& pattern = element.get_ref<const std::string&>();
    std::string_view key = pattern;
    if (const size_t star = key.find('*'); star != std::string_view::npos) {
      key = key.substr(0, star);
      while (key.ends_with('/')) key.remove_suffix(1);
    }
    hints.project_packages.try_emplace(std::string(key), pattern);
  }
  // Importers name a member by the name in its own package.json ("@acme/ui"), not by its folder.
  const fs::path root = file.parent_path();
  for (const Json& element : *list) {
    if (!element.is_string()) continue;
    for (const std::string& folder : member_folders(root, element.get_ref<const std::string&>())) {
      if (auto name = package_name(root / folder))
        hints.project_packages.try_emplace(std::move(*name), folder);
    }
  }
}

}  // namespace detail
}  // namespace zarn::indexer::hints
