// The ladder of a bare call: same-file callables (narrowed by class and arity), a class of the file being
// constructed (`Widget()`, `new Widget()`), the file's imports, then the callables of that name anywhere.
// A Python name comes from its file, its imports or the builtins: past the file it reaches only what an
// import brings, under its own name or another, through a package that re-exports it, or by a star. A
// name the body binds itself, or one that opens a nested declaration, calls nothing of the repository. In
// Go a bare call reaches only a function of its own package, which is its folder: never a method, an
// import or a namesake elsewhere.

#include <algorithm>

#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/local_names.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// Languages whose bare calls prefer the members of the caller's own class.
bool prefers_own_class(std::string_view language) {
  return has_typed_receivers(language) || language == "ruby" || language == "cpp";
}

// Two or three callables of a name may still be told apart; four or more are too common.
constexpr size_t kMaxNamesakes = 3;

}  // namespace

void BodyScan::bare_calls() {
  LineCounter lines(masked_, node_.start_line);
  std::optional<size_t> declaration_end;
  std::optional<std::vector<std::string_view>> bound;
  std::optional<std::vector<std::string_view>> body_imports;  // Python's
  const bool go = node_.language == "go";
  const bool python_imports = node_.language == "python" && indexes_.import_bindings.loaded();
  const bool members = bare_calls_reach_members(node_.language);
  const auto same_file = indexes_.same_file_callables.find(node_.file_path);
  const Regex& pattern = node_.language == "typescript" || node_.language == "javascript"
                             ? patterns().script_bare_call
                             : patterns().bare_call;
  for (const Regex::Match& m : pattern.find_all(masked_)) {
    const std::string_view name = m.groups[0]->in(masked_);
    // A Python file that imports the name by itself calls what it imports, not the builtin (`Error(...)`).
    if (is_non_target_call_name(node_.language, name) &&
        !(python_imports && indexes_.import_bindings.symbol(node_.file_path, name)))
      continue;
    if (name == node_.name) {
      if (!declaration_end) declaration_end = declaration_line_end(node_.name, masked_);
      if (m.groups[0]->start <= *declaration_end) continue;
    }
    if (is_declaration_head(masked_, m.groups[0]->start, m.span.end - 1, node_.language)) continue;
    if (!bound) {
      if (!declaration_end) declaration_end = declaration_line_end(node_.name, masked_);
      bound = bound_names(masked_, node_.language, *declaration_end);
    }
    if (std::ranges::binary_search(*bound, name)) continue;
    const uint32_t line = lines.at(m.groups[0]->start);
    if (python_imports) {
      if (!body_imports) body_imports = python_body_imports(masked_);
      if (std::ranges::binary_search(*body_imports, name)) {
        python_imported(name, line);
        continue;
      }
    }
    std::vector<const CallableEntry*> candidates;
    if (same_file != indexes_.same_file_callables.end()) {
      if (const auto named = same_file->second.find(name); named != same_file->second.end()) {
        for (const CallableEntry& entry : named->second) {
          if (members || !container_fqn(entry.fqn)) candidates.push_back(&entry);
        }
      }
    }
    narrow(candidates, m);
    if (!candidates.empty()) {
      const float confidence = candidates.size() == 1 ? Confidence::one_in_file : Confidence::several_in_file;
      for (const CallableEntry* entry : candidates) add(entry->id, confidence, line);
      continue;
    }
    if (const auto type = class_in_file(name)) {
      add(*type, Confidence::one_in_file, line);
      continue;
    }
    if (go) {
      package_functions(name, line);
      continue;
    }
    if (python_imports) {
      python_imported(name, line);
      continue;
    }
    if (const auto imported = imported_target(name)) {
      add(imported->id, Confidence::imported, line);
      continue;
    }
    // A name a script imports from a package the index does not hold is that package's.
    if (const ModuleBinding* module = indexes_.import_bindings.find(node_.file_path, name);
        module && !module->target)
      continue;
    namesakes(name, line);
  }
}

void BodyScan::narrow(std::vector<const CallableEntry*>& candidates, const Regex::Match& m) const {
  if (container_ && prefers_own_class(node_.language)) {
    const std::string prefix = std::string(*container_).append("::");
    const auto outside = [&](const CallableEntry* entry) { return !entry->fqn.starts_with(prefix); };
    if (!std::ranges::all_of(candidates, outside)) std::erase_if(candidates, outside);
  }
  if (candidates.size() > 1 && has_typed_receivers(node_.language)) {
    if (const auto index = unique_arity_match(candidates, arg_count(m),
                                              [](const CallableEntry* entry) { return entry->index; })) {
      std::erase_if(candidates, [&](const CallableEntry* entry) { return entry->index != *index; });
    }
  }
}

std::optional<std::string_view> BodyScan::class_in_file(std::string_view name) const {
  if (!has_classes(node_.language)) return std::nullopt;
  const auto found = indexes_.containers.by_name.find(name);
  if (found == indexes_.containers.by_name.end()) return std::nullopt;
  for (size_t position : found->second) {
    const ContainerEntry& entry = indexes_.containers.items[position];
    if (entry.file_path == node_.file_path) return entry.id;
  }
  return std::nullopt;
}

std::optional<ImportTargetRef> BodyScan::imported_target(std::string_view name) const {
  return indexes_.import_targets.find(node_.file_path, name);
}

void BodyScan::python_imported(std::string_view name, uint32_t line) {
  if (const auto imported = imported_target(name)) {
    add(imported->id, Confidence::imported, line);
    return;
  }
  const ImportBindings& bindings = indexes_.import_bindings;
  if (const ImportedSymbol* symbol = bindings.symbol(node_.file_path, name)) {
    // Imported under another name, defined in the module, or imported there in turn (a package's
    // `__init__.py` re-exporting it).
    std::optional<ImportTargetRef> target = indexes_.import_targets.find(node_.file_path, symbol->name);
    if (!target) target = indexes_.import_targets.find(symbol->module_file, symbol->name);
    if (target) {
      add(target->id, Confidence::imported, line);
    } else {
      add_fqn(std::string(symbol->module_file).append("::").append(symbol->name), Confidence::imported, line);
    }
    return;
  }
  // A name the file imports from a module the index does not hold, or a module itself, calls nothing
  // of the tree; any other name is the file's own, a builtin, or one a star import brings.
  if (bindings.find(node_.file_path, name)) return;
  if (const std::vector<ModuleBinding>* stars = bindings.star_modules(node_.file_path))
    namesakes(name, line, stars);
}

void BodyScan::namesakes(std::string_view name, uint32_t line, const std::vector<ModuleBinding>* within) {
  const auto found = indexes_.callables_by_name.find(name);
  if (found == indexes_.callables_by_name.end()) return;
  std::vector<std::string_view> fqns;
  const bool members = bare_calls_reach_members(node_.language);
  for (std::string_view fqn : found->second) {
    const auto language = indexes_.language_by_fqn.find(fqn);
    if ((language == indexes_.language_by_fqn.end() || calls_across(node_.language, language->second)) &&
        (members || !container_fqn(fqn)) &&
        (!within || std::ranges::any_of(*within, [&](const ModuleBinding& m) { return lies_in(fqn, m); })))
      fqns.push_back(fqn);
  }
  if (fqns.empty()) return;
  if (fqns.size() == 1) {
    add_fqn(fqns.front(), Confidence::unique_name, line);
  } else if (fqns.size() <= kMaxNamesakes) {
    const auto in_file =
        std::ranges::find_if(fqns, [&](std::string_view fqn) { return fqn.starts_with(node_.file_path); });
    if (in_file != fqns.end()) {
      add_fqn(*in_file, Confidence::namesake_in_file, line);
    } else {
      for (std::string_view fqn : fqns) add_fqn(fqn, Confidence::namesake_elsewhere, std::nullopt);
    }
  }
}

}  // namespace zarn::indexer::call_resolver::detail
