#include "base/error.hpp"
#include "base/text.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/symbol_resolver/stages.hpp"
#include "utils/read_file.hpp"

namespace zarn::indexer::symbol_resolver {
namespace detail {
namespace {

// One spelling per place: "." and ".." components resolved lexically and no trailing separator, so that the
// root-relative text matches the index's file paths ("src/../u.h" is "u.h").
fs::path normal_form(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

std::optional<fs::path> resolve(const ModuleQuery& query) {
  std::optional<fs::path> found;
  if (query.file_path.ends_with(".py")) {
    found = resolve_python_module(query);
  } else {
    found = resolve_language_module(query);
    // A Go import is a package path, which the language stage alone answers.
    if (!found && query.extension_key() != "go") found = resolve_generic_module(query);
  }
  if (found) found = normal_form(*found);
  return found;
}

// What the answer depends on besides the root and the hints: the module, the importing folder (the source
// markers lie in it), the extension key and whether the file is Python.
std::string memo_key(std::string_view module, std::string_view file_path, std::string_view extension_key) {
  const size_t slash = file_path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : file_path.substr(0, slash + 1);
  std::string key(module);
  key.append(1, '\0').append(folder).append(1, '\0').append(extension_key);
  key.append(file_path.ends_with(".py") ? "\0p" : "\0-", 2);
  return key;
}

}  // namespace

std::string_view ModuleQuery::extension_key() const {
  const size_t dot = file_path.rfind('.');
  return dot == std::string_view::npos ? file_path : file_path.substr(dot + 1);
}

}  // namespace detail

std::optional<fs::path> resolve_module_path(const fs::path& root, const hints::ProjectHints& hints,
                                            std::string_view module, std::string_view file_path) {
  const detail::Probe probe;
  return detail::resolve({root, hints, probe, module, file_path});
}

std::optional<fs::path> SymbolResolver::module_path(std::string_view module,
                                                    std::string_view file_path) const {
  const detail::Probe probe(memo_.get());
  const detail::ModuleQuery query{root_, hints_, probe, module, file_path};
  const std::string key = detail::memo_key(module, file_path, query.extension_key());
  {
    std::lock_guard lock(memo_->mutex);
    if (const auto it = memo_->modules.find(key); it != memo_->modules.end()) return it->second;
  }
  std::optional<fs::path> found = detail::resolve(query);
  std::lock_guard lock(memo_->mutex);
  memo_->modules.emplace(key, found);
  return found;
}

std::optional<std::string> go_module_path(const fs::path& go_mod) {
  std::string text;
  try {
    text = utils::read_utf8_file(go_mod);
  } catch (const Error&) {
    return std::nullopt;
  }
  constexpr std::string_view kDirective = "module";
  for (std::string_view line : text::split(text, '\n')) {
    line = text::trim(line);
    if (!line.starts_with(kDirective) || line.size() == kDirective.size()) continue;
    if (line[kDirective.size()] != ' ' && line[kDirective.size()] != '\t') continue;  // "modules"
    std::string_view path = text::trim(line.substr(kDirective.size()));
    while (path.starts_with('"')) path.remove_prefix(1);
    while (path.ends_with('"')) path.remove_suffix(1);
    if (!path.empty()) return std::string(path);
  }
  return std::nullopt;
}

}  // namespace zarn::indexer::symbol_resolver
