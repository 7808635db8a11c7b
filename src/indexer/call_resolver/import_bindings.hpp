#pragma once
// The names a file's imports bind, and where each one leads: `errors` in `errors.New(...)`, `pytz` in
// `pytz.timezone(...)`, `ns` in `import * as ns from './util'`. A call qualified by a bound module reaches
// only that module's own functions, and none at all when the index does not hold the module (the
// standard library, a third-party package). Read from the files on disk for Go, Python, JavaScript and
// TypeScript, once a pass; read-only afterwards, by any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::indexer::call_resolver {

namespace fs = std::filesystem;

// The languages whose imports are read: Go, Python, JavaScript and TypeScript.
bool binds_modules(std::string_view language);

// One name an import statement binds, as written.
struct ImportStatement {
  std::string name;    // the local name: the alias, or the module's last element
  std::string module;  // the module text, as the resolver takes it
  // `from pkg import name` and `import {name} from 'm'`: the name may be a module or a symbol of it.
  bool member = false;
  std::string member_module;  // for a member: the module text of the name itself (`pkg.name`)
  bool star = false;          // `from pkg import *`: every public name of the module
};

// The import statements of a file's text, in order. Only the languages above; others give none.
std::vector<ImportStatement> read_import_statements(std::string_view text, std::string_view language);

// Where a qualifier of calls leads.
struct ModuleBinding {
  enum class Reach : uint8_t { file, package, tree };
  // The root-relative file of the module, or a folder with a trailing "/"; none when the index does not
  // hold the module.
  std::optional<std::string> target;
  // What lies in it: the file's callables; a package folder's top-level functions in the files directly
  // in it (Go); anything under the folder of a package's index file, which re-exports it.
  Reach reach = Reach::file;
};

// A symbol a Python file imports by name (`from pkg.mod import name as alias`): the file of the module
// it comes from and its name there.
struct ImportedSymbol {
  std::string module_file;
  std::string name;
};

// A module-level instance of a Python class (`register = Library()`): the class its constructor names, and
// the file that assigns it, where the class name is looked up.
struct ModuleInstance {
  std::string type;
  std::string file;
};

// The names a Python module's text assigns a constructor's result at its top level, to that class name.
std::unordered_map<std::string, std::string> module_instance_types(std::string_view text);

class ImportBindings {
public:
  // The bindings of the files of the callers (positions in `callables`), their modules resolved under
  // `root`. Files that cannot be read bind nothing.
  static ImportBindings load(const fs::path& root, const db::GraphDb& db,
                             const std::vector<db::Node>& callables, const std::vector<size_t>& callers);

  // The module that `name` stands for in `file`; none when it is no module the file imports (a local, a
  // symbol imported by name, or a module-level variable).
  const ModuleBinding* find(std::string_view file, std::string_view name) const;
  // The symbol that `name` stands for in a Python `file`, when its module is a file the index holds.
  const ImportedSymbol* symbol(std::string_view file, std::string_view name) const;
  // The instance that `name` stands for in a Python `file`: one assigned at the file's top level, or one
  // imported by name from the module that assigns it, or that module's own import of it.
  const ModuleInstance* instance(std::string_view file, std::string_view name) const;
  // The modules a Python `file` imports every name of (`from pkg import *`).
  const std::vector<ModuleBinding>* star_modules(std::string_view file) const;
  // Whether the files' imports were read: without them no qualifier is known to be a module.
  bool loaded() const { return loaded_; }

private:
  bool loaded_ = false;
  std::unordered_map<std::string, std::unordered_map<std::string, ModuleBinding>> by_file_;
  std::unordered_map<std::string, std::unordered_map<std::string, ImportedSymbol>> symbols_;
  std::unordered_map<std::string, std::vector<ModuleBinding>> stars_;
  std::unordered_map<std::string, std::unordered_map<std::string, ModuleInstance>> instances_;
};

// Whether the callable `fqn` lies in the bound module: in its file, or at the top of a file directly in
// its folder.
bool lies_in(std::string_view fqn, const ModuleBinding& binding);

}  // namespace zarn::indexer::call_resolver
