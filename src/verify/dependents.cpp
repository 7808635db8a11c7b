#include "verify/dependents.hpp"

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "parser/code_mask.hpp"
#include "parser/language.hpp"
#include "platform/fs.hpp"
#include "test_runner/discovery.hpp"
#include "test_runner/test_files.hpp"
#include "verify/name_uses.hpp"

namespace zarn::verify {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::verify";
constexpr size_t kPendingListed = 12;

// The callers' code with comments and strings blanked, read once each; empty when unreadable.
class CallerCode {
public:
  explicit CallerCode(const fs::path& root) : root_(root) {}

  bool names(const std::string& file, const std::string& name) {
    auto [it, inserted] = code_.try_emplace(file);
    if (inserted) {
      try {
        if (auto bytes = platform::read_file(root_ / file, kMaxReadBytes)) {
          const auto language = parser::detect_language(file);
          it->second = parser::code_mask::mask_comments_and_strings(
              *bytes, language ? parser::language_name(*language) : std::string_view());
        }
      } catch (const Error&) {
        // unreadable: it names nothing
      }
    }
    return !identifier_offsets(it->second, name).empty();
  }

private:
  const fs::path& root_;
  std::map<std::string, std::string> code_;
};

std::vector<db::ExternalCallSite> sites_of(const db::GraphDb& db, const ChangedSource& source) {
  try {
    if (!source.at_head || !source.current_names) return db::get_external_call_sites(db, source.path);
    if (source.changed_names.empty()) return {};
    return db::get_external_call_sites_of(db, source.path,
                                          {source.changed_names.begin(), source.changed_names.end()});
  } catch (const Error& e) {
    log::debug(kLogTarget, "call sites of {}: {}", source.path, e.message());
    return {};
  }
}

}  // namespace

Dependents find_dependents(const fs::path& root, const db::GraphDb& db, std::vector<ChangedSource>& sources,
                           const std::set<std::string>& touched) {
  Dependents found;
  CallerCode callers(root);
  for (const ChangedSource& source : sources) {
    const bool by_change = source.at_head && source.current_names;
    for (const db::ExternalCallSite& site : sites_of(db, source)) {
      if (touched.contains(site.file_path)) {
        found.updated.insert(site.file_path);
        continue;
      }
      if (by_change && !callers.names(site.file_path, site.target_name)) continue;
      Pending& pending = found.pending[site.file_path];
      pending.names.insert(site.target_name);
      if (site.line && *site.line > 0) pending.lines.insert(*site.line);
    }
  }
  return found;
}

void add_broken_users(const BrokenUses& uses, const std::set<std::string>& touched, Dependents& dependents) {
  auto add = [&](const std::string& file, const std::string& name, uint32_t line,
                 const std::string& changed) {
    if (file == changed) return;  // the changed file is no dependent of itself
    if (touched.contains(file)) {
      dependents.updated.insert(file);
      return;
    }
    Pending& pending = dependents.pending[file];
    pending.names.insert(name);
    if (line > 0) pending.lines.insert(line);
  };
  for (const BrokenImport& b : uses.imports) add(b.file, b.imports, b.line, b.from_changed_file);
  for (const BrokenCall& c : uses.calls) add(c.file, c.calls, c.line, c.from_changed_file);
}

void list_pending(const std::map<std::string, Pending>& pending, VerifyReport& report) {
  std::vector<PendingDependent> all;
  for (const auto& [file, p] : pending) {
    all.push_back({file, {p.names.begin(), p.names.end()}, {p.lines.begin(), p.lines.end()}});
  }
  std::stable_sort(all.begin(), all.end(), [](const PendingDependent& a, const PendingDependent& b) {
    return a.references.size() > b.references.size();
  });
  std::vector<PendingDependent> others;
  for (PendingDependent& d : all)
    (is_test_file_path(d.file) ? report.dependents_pending : others).push_back(d);
  for (size_t i = 0; i < others.size() && i < kPendingListed; ++i)
    report.dependents_pending.push_back(others[i]);
  report.dependents_pending_omitted = all.size() - report.dependents_pending.size();
}

}  // namespace zarn::verify
