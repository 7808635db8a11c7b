#include "indexer/call_resolver/import_bindings.hpp"

#include <algorithm>
#include <set>

#include "indexer/call_resolver/call_text.hpp"
#include "indexer/symbol_resolver.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// A file larger than this is generated, and its imports are not worth reading.
constexpr size_t kMaxFileBytes = 8u << 20;

// A package's index file stands for its whole folder: it re-exports what the folder defines.
bool is_package_index(std::string_view file) {
  const std::string_view name = file.substr(file.rfind('/') + 1);
  return name == "__init__.py" || name.starts_with("index.");
}

// The binding of a resolved module: its folder with a trailing "/" for a folder or a package index, else
// the file.
ModuleBinding bound_to(const symbol_resolver::SymbolResolver& resolver, const fs::path& found,
                       const fs::path& root) {
  std::string relative = parser::relative_path(found, root);
  if (fs::path(relative).is_absolute()) return {};
  if (resolver.is_folder(found))
    return {relative.empty() || relative == "." ? "" : relative + "/", ModuleBinding::Reach::package};
  if (is_package_index(relative))
    return {relative.substr(0, relative.rfind('/') + 1), ModuleBinding::Reach::tree};
  return {std::move(relative), ModuleBinding::Reach::file};
}

std::optional<std::string> read_source(const fs::path& path) {
  try {
    return platform::read_regular_file(path, kMaxFileBytes);
  } catch (const std::exception&) {
    return std::nullopt;  // unreadable or too large: the file binds nothing
  }
}

// The Python modules that callers import names from, each file read once: where a name they export is
// defined, and the instances they assign at their top level.
class ModuleReader {
public:
  ModuleReader(const symbol_resolver::SymbolResolver& resolver, const fs::path& root)
      : resolver_(resolver), root_(root) {}

  // Where the module at `path` (a file or a package folder) gets `name` from: its own file, or the module
  // it imports the name from in turn (a package's `__init__.py` re-exporting it), a few modules deep, with
  // the name it has there. None for a module outside the tree or a package with no `__init__.py`.
  std::optional<ImportedSymbol> origin(const fs::path& path, std::string name) {
    std::optional<std::string> file = relative_file(path);
    for (size_t depth = 0; file && depth < kMaxReexports; ++depth) {
      const Module& module = read(*file);
      const auto from = std::ranges::find_if(module.imports, [&](const ImportStatement& statement) {
        return statement.member && !statement.star && statement.name == name;
      });
      if (from == module.imports.end()) break;
      const auto next = resolver_.module_path(from->module, *file);
      if (!next) break;
      const std::optional<std::string> next_file = relative_file(*next);
      if (!next_file) break;
      const std::string_view member = from->member_module;
      name = std::string(member.substr(member.rfind('.') + 1));
      file = next_file;
    }
    if (!file) return std::nullopt;
    return ImportedSymbol{std::move(*file), std::move(name)};
  }

  // The instance that the module at `path` binds to `name`, wherever the module gets it from.
  std::optional<ModuleInstance> instance(const ImportedSymbol& origin) {
    const Module& module = read(origin.module_file);
    const auto found = module.types.find(origin.name);
    if (found == module.types.end()) return std::nullopt;
    return ModuleInstance{found->second, origin.module_file};
  }

private:
  static constexpr size_t kMaxReexports = 4;

  struct Module {
    std::unordered_map<std::string, std::string> types;
    std::vector<ImportStatement> imports;
  };

  std::optional<std::string> relative_file(fs::path path) const {
    if (resolver_.is_folder(path)) path /= "__init__.py";
    std::string relative = parser::relative_path(path, root_);
    if (fs::path(relative).is_absolute()) return std::nullopt;
    return relative;
  }

  const Module& read(const std::string& relative) {
    if (const auto found = modules_.find(relative); found != modules_.end()) return found->second;
    Module module;
    if (const auto text = read_source(root_ / relative)) {
      module.types = module_instance_types(*text);
      module.imports = read_import_statements(*text, "python");
    }
    return modules_.emplace(relative, std::move(module)).first->second;
  }

  const symbol_resolver::SymbolResolver& resolver_;
  const fs::path& root_;
  std::unordered_map<std::string, Module> modules_;
};

}  // namespace

bool binds_modules(std::string_view language) {
  return language == "go" || language == "python" || language == "javascript" || language == "typescript";
}

ImportBindings ImportBindings::load(const fs::path& root, const db::GraphDb& db,
                                    const std::vector<db::Node>& callables,
                                    const std::vector<size_t>& callers) {
  ImportBindings bindings;
  bindings.loaded_ = true;
  const symbol_resolver::SymbolResolver resolver(root, db);
  const fs::path normal_root = root.lexically_normal();
  ModuleReader modules(resolver, normal_root);
  std::set<std::pair<std::string_view, std::string_view>> files;  // (file, language)
  for (size_t caller : callers) {
    const db::Node& node = callables[caller];
    if (binds_modules(node.language)) files.emplace(node.file_path, node.language);
  }
  for (const auto& [file, language] : files) {
    const std::optional<std::string> text = read_source(root / file);
    if (!text) continue;
    auto& names = bindings.by_file_[std::string(file)];
    if (language == "python") {
      auto& own = bindings.instances_[std::string(file)];
      for (auto& [name, type] : module_instance_types(*text))
        own.insert_or_assign(name, ModuleInstance{std::move(type), std::string(file)});
    }
    for (const ImportStatement& statement : read_import_statements(*text, language)) {
      if (statement.member && (language == "javascript" || language == "typescript")) {
        // A script's named import from a package outside the tree binds nothing of it; one from a file of
        // the tree leaves the name to the file's import targets.
        const std::string_view module = statement.module;
        if (!module.starts_with('.') && !module.starts_with('/') && !resolver.module_path(module, file))
          names.insert_or_assign(statement.name, ModuleBinding{});
        continue;
      }
      if (statement.member) {
        // `from pkg import sub` binds a module when `pkg.sub` is one; a symbol of a module the index holds
        // is no qualifier; anything else comes from outside.
        const auto module = resolver.module_path(statement.module, file);
        if (statement.star) {
          if (module) bindings.stars_[std::string(file)].push_back(bound_to(resolver, *module, normal_root));
        } else if (auto sub = resolver.module_path(statement.member_module, file)) {
          names.insert_or_assign(statement.name, bound_to(resolver, *sub, normal_root));
        } else if (!module) {
          names.insert_or_assign(statement.name, ModuleBinding{});
        } else if (language == "python") {
          const std::string_view member = statement.member_module;
          if (auto origin = modules.origin(*module, std::string(member.substr(member.rfind('.') + 1)))) {
            if (auto instance = modules.instance(*origin)) {
              bindings.instances_[std::string(file)].insert_or_assign(statement.name, std::move(*instance));
            } else {
              bindings.symbols_[std::string(file)].insert_or_assign(statement.name, std::move(*origin));
            }
          }
        } else if (!resolver.is_folder(*module)) {
          std::string module_file = parser::relative_path(*module, normal_root);
          if (!fs::path(module_file).is_absolute()) {
            const std::string_view member = statement.member_module;
            bindings.symbols_[std::string(file)].insert_or_assign(
                statement.name,
                ImportedSymbol{std::move(module_file), std::string(member.substr(member.rfind('.') + 1))});
          }
        }
        continue;
      }
      const auto found = resolver.module_path(statement.module, file);
      names.insert_or_assign(statement.name,
                             found ? bound_to(resolver, *found, normal_root) : ModuleBinding{});
    }
  }
  return bindings;
}

const ModuleBinding* ImportBindings::find(std::string_view file, std::string_view name) const {
  const auto names = by_file_.find(std::string(file));
  if (names == by_file_.end()) return nullptr;
  const auto found = names->second.find(std::string(name));
  return found == names->second.end() ? nullptr : &found->second;
}

const ImportedSymbol* ImportBindings::symbol(std::string_view file, std::string_view name) const {
  const auto names = symbols_.find(std::string(file));
  if (names == symbols_.end()) return nullptr;
  const auto found = names->second.find(std::string(name));
  return found == names->second.end() ? nullptr : &found->second;
}

const ModuleInstance* ImportBindings::instance(std::string_view file, std::string_view name) const {
  const auto names = instances_.find(std::string(file));
  if (names == instances_.end()) return nullptr;
  const auto found = names->second.find(std::string(name));
  return found == names->second.end() ? nullptr : &found->second;
}

const std::vector<ModuleBinding>* ImportBindings::star_modules(std::string_view file) const {
  const auto found = stars_.find(std::string(file));
  return found == stars_.end() ? nullptr : &found->second;
}

bool lies_in(std::string_view fqn, const ModuleBinding& binding) {
  if (!binding.target) return false;
  const std::string_view target = *binding.target;
  const size_t separator = fqn.find("::");
  const std::string_view file = fqn.substr(0, separator);
  switch (binding.reach) {
    case ModuleBinding::Reach::file:
      return file == target;
    case ModuleBinding::Reach::tree:
      return file.starts_with(target);
    case ModuleBinding::Reach::package:
      return file.starts_with(target) && file.find('/', target.size()) == std::string_view::npos &&
             !container_fqn(fqn);
  }
  return false;
}

}  // namespace zarn::indexer::call_resolver
