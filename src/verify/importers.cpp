#include "verify/importers.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/call_resolver/import_bindings.hpp"
#include "indexer/symbol_resolver.hpp"
#include "parser/code_mask.hpp"
#include "parser/language.hpp"
#include "parser/parse.hpp"
#include "parser/relative_path.hpp"
#include "test_runner/discovery.hpp"
#include "test_runner/test_files.hpp"
#include "utils/read_file.hpp"
#include "utils/walker/walker.hpp"
#include "verify/name_uses.hpp"

namespace zarn::verify {
namespace {

using indexer::symbol_resolver::SymbolResolver;

// One changed file's names that no longer exist anywhere its users could reach them.
struct Removed {
  const ChangedSource* source;
  std::string folder;  // of the file, "" at the root
  bool go;
  std::vector<std::string> names;
};

std::string folder_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? "" : path.substr(0, slash));
}

bool is_go(std::string_view path) {
  return path.ends_with(".go");
}

// A Go package is its folder: a name that left one file may stand in another file of it.
bool defined_in_package(const db::GraphDb& db, const std::vector<ChangedSource>& sources,
                        const ChangedSource& from, const std::string& name) {
  const std::string folder = folder_of(from.path);
  auto in_package = [&](std::string_view path) {
    return path != from.path && is_go(path) && folder_of(path) == folder;
  };
  for (const ChangedSource& other : sources) {
    if (in_package(other.path) && other.current_names && other.current_names->contains(name)) return true;
  }
  std::vector<db::Node> nodes;
  try {
    nodes = db::get_nodes_by_name(db, name);
  } catch (const Error&) {
    return false;
  }
  return std::any_of(nodes.begin(), nodes.end(), [&](const db::Node& node) {
    return in_package(node.file_path) && std::none_of(sources.begin(), sources.end(), [&](const auto& s) {
             return s.path == node.file_path;
           });
  });
}

std::vector<Removed> removed_everywhere(const fs::path& root, const db::GraphDb& db,
                                        std::vector<ChangedSource>& sources) {
  std::vector<Removed> removed;
  for (ChangedSource& source : sources) {
    Removed r{&source, folder_of(source.path), is_go(source.path), {}};
    for (const std::string& name : removed_names(source)) {
      if (still_defines(root, source, name)) continue;
      if (r.go && defined_in_package(db, sources, source, name)) continue;
      r.names.push_back(name);
    }
    if (!r.names.empty()) removed.push_back(std::move(r));
  }
  return removed;
}

struct Candidate {
  std::string path;
  std::string text;
};

// The files whose text holds one of the names: the only ones that can use them.
std::vector<Candidate> files_naming(const fs::path& root, const std::vector<Removed>& removed) {
  std::vector<Candidate> found;
  size_t read = 0;
  utils::WalkOptions options;
  const utils::BuildFolders build(root);
  options.prune = [&](const utils::WalkEntry& entry) {
    return read >= kMaxUseFilesRead ||
           (entry.is_folder() && is_skipped_folder(entry.name(), entry.path, build));
  };
  auto visit = [&](const utils::WalkEntry& entry) {
    if (entry.is_folder() || !entry.info || !entry.info->is_regular() || entry.info->size > kMaxReadBytes)
      return;
    if (!parser::detect_language(entry.path) || read >= kMaxUseFilesRead) return;
    ++read;
    try {
      std::string text = utils::read_utf8_file(entry.full_path);
      const bool names = std::any_of(removed.begin(), removed.end(), [&](const Removed& r) {
        return std::any_of(r.names.begin(), r.names.end(),
                           [&](const std::string& name) { return text.find(name) != std::string::npos; });
      });
      if (names) found.push_back({entry.path, std::move(text)});
    } catch (const std::exception&) {
      // unreadable or not UTF-8: no use we can check
    }
  };
  try {
    utils::walk(root, options, visit, [](const Error&) {});
  } catch (const std::exception&) {
    // an unlistable root holds no uses
  }
  return found;
}

// What one candidate's imports bind of one changed file: the names it imports by name, with their lines,
// and the qualifiers its calls into the file go through.
struct Reach {
  std::vector<std::pair<std::string, uint32_t>> named;
  std::vector<std::string> qualifiers;
};

class UseScan {
public:
  UseScan(const fs::path& root, const db::GraphDb& db) : root_(root), resolver_(root, db) {}

  void scan(const Candidate& file, const std::vector<Removed>& removed, BrokenUses& out) {
    const auto language = parser::detect_language(file.path);
    const std::string_view language_name = language ? parser::language_name(*language) : "";
    const std::string code = parser::code_mask::mask_comments_and_strings(file.text, language_name);
    std::optional<std::vector<parser::ImportRecord>> records;
    std::vector<indexer::call_resolver::ImportStatement> statements;
    for (const Removed& r : removed) {
      const std::string& changed = r.source->path;
      auto call = [&](size_t at, const std::string& name) {
        out.calls.push_back({file.path, line_at(code, at), name, changed});
      };
      if (file.path == changed) {
        for_each_use(code, r.names, [&](size_t at, const std::string& name) {
          if (is_called(code, at, name.size()) && !is_defined_at(code, at, name.size())) call(at, name);
        });
        continue;
      }
      if (r.go && is_go(file.path) && folder_of(file.path) == r.folder) {
        for_each_use(code, r.names, [&](size_t at, const std::string& name) {
          if (!is_member(code, at) && is_called(code, at, name.size())) call(at, name);
        });
        // an external test package in the folder imports it as well
      }
      if (!records) {
        try {
          records = parser::parse_source(file.text, root_ / file.path, root_).imports;
        } catch (const Error&) {
          records.emplace();  // a file that cannot be parsed breaks no import we can name
        }
        statements = indexer::call_resolver::read_import_statements(file.text, language_name);
      }
      const Reach reach = reach_of(file.path, *records, statements, r);
      for (const auto& [name, line] : reach.named) {
        if (std::find(r.names.begin(), r.names.end(), name) != r.names.end())
          out.imports.push_back({file.path, line, name, changed});
      }
      for (const std::string& qualifier : reach.qualifiers) {
        for_each_use(code, r.names, [&](size_t at, const std::string& name) {
          if (is_qualified_by(code, at, qualifier)) call(at, name);
        });
      }
    }
  }

private:
  template <typename Visit>
  static void for_each_use(std::string_view code, const std::vector<std::string>& names, Visit visit) {
    for (const std::string& name : names) {
      for (size_t at : identifier_offsets(code, name)) visit(at, name);
    }
  }

  // Whether a module text, imported from `file`, stands for the changed file (or, in Go, its package).
  bool leads_to(std::string_view module, const std::string& file, const Removed& r, bool by_stem) const {
    const std::optional<fs::path> found = resolver_.module_path(module, file);
    if (!found) return by_stem && import_matches_file(module, r.source->path);
    const std::string relative = parser::relative_path(*found, root_.lexically_normal());
    if (relative == r.source->path) return true;
    return r.go && resolver_.is_folder(*found) && (relative == "." ? "" : relative) == r.folder;
  }

  Reach reach_of(const std::string& file, const std::vector<parser::ImportRecord>& records,
                 const std::vector<indexer::call_resolver::ImportStatement>& statements,
                 const Removed& r) const {
    Reach reach;
    for (const parser::ImportRecord& record : records) {
      if (record.exported_as || !leads_to(record.module, file, r, true)) continue;
      for (const std::string& name : record.names) reach.named.emplace_back(name, record.line);
      bool bound = false;
      for (const auto& statement : statements) {
        if (!statement.member && statement.module == record.module) {
          reach.qualifiers.push_back(statement.name);
          bound = true;
        }
      }
      // `import pkg.mod` is used as `pkg.mod.name`.
      if (!bound && record.names.empty()) reach.qualifiers.push_back(record.module);
    }
    for (const auto& statement : statements) {
      if (statement.member && !statement.star && leads_to(statement.member_module, file, r, false))
        reach.qualifiers.push_back(statement.name);
    }
    return reach;
  }

  const fs::path& root_;
  SymbolResolver resolver_;
};

}  // namespace

BrokenUses find_broken_uses(const fs::path& root, const db::GraphDb& db,
                            std::vector<ChangedSource>& sources) {
  BrokenUses uses;
  const std::vector<Removed> removed = removed_everywhere(root, db, sources);
  if (removed.empty()) return uses;
  UseScan scan(root, db);
  for (const Candidate& file : files_naming(root, removed)) scan.scan(file, removed, uses);
  auto by_place = [](const auto& a, const auto& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  };
  std::stable_sort(uses.imports.begin(), uses.imports.end(), by_place);
  uses.imports.erase(std::unique(uses.imports.begin(), uses.imports.end()), uses.imports.end());
  std::sort(uses.calls.begin(), uses.calls.end());
  uses.calls.erase(std::unique(uses.calls.begin(), uses.calls.end()), uses.calls.end());
  return uses;
}

}  // namespace zarn::verify
