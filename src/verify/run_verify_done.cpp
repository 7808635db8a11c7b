#include "verify/run_verify_done.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "base/error.hpp"
#include "base/log.hpp"
#include "parser/language.hpp"
#include "verify/changed_sources.hpp"
#include "verify/dependents.hpp"
#include "verify/elapsed.hpp"
#include "verify/importers.hpp"

namespace zarn::verify {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::verify";
constexpr uint64_t kSlowCheckMs = 5000;
constexpr std::string_view kUnavailable =
    "verification unavailable: not a git repository (no mechanical change set to verify against)";
constexpr std::string_view kClean = "working tree clean: nothing to verify";
constexpr std::array<std::string_view, 6> kPhases = {"git",     "parse", "dependents",
                                                     "imports", "tests", "docs"};

class PhaseClock {
public:
  explicit PhaseClock(std::map<std::string, uint64_t>& timings) : timings_(timings) {}
  void lap(std::string_view phase) {
    timings_[std::string(phase)] = elapsed_ms(start_);
    restart();
  }
  // Work between phases counts only towards the total.
  void restart() { start_ = std::chrono::steady_clock::now(); }

private:
  std::map<std::string, uint64_t>& timings_;
  Instant start_ = std::chrono::steady_clock::now();
};

}  // namespace

VerifyReport run_verify_done(const std::optional<ChangedFiles>& changes, const db::GraphDb& db,
                             const fs::path& root, const LaterPhases& phases) {
  const Instant start = std::chrono::steady_clock::now();
  VerifyReport report;
  if (!changes) {
    report.summary = kUnavailable;
    return report;
  }
  for (const std::string& path : changes->changed) {
    if (parser::detect_language(path)) report.changed_files.push_back(path);
  }
  if (report.changed_files.empty()) {
    report.summary = kClean;
    return report;
  }
  std::map<std::string, uint64_t> timings = {{"git", changes->elapsed_ms}};
  PhaseClock clock(timings);
  std::vector<ChangedSource> sources =
      read_changed_sources(root, report.changed_files, *changes, report.parse_errors);
  clock.lap("parse");

  const std::set<std::string> touched(report.changed_files.begin(), report.changed_files.end());
  Dependents dependents = find_dependents(root, db, sources, touched);
  clock.lap("dependents");

  // The index loses the edges into a removed name at the sync that stores the removal: the uses left
  // broken are read from the working tree.
  BrokenUses broken = find_broken_uses(root, db, sources);
  add_broken_users(broken, touched, dependents);
  report.broken_imports = std::move(broken.imports);
  report.broken_calls = std::move(broken.calls);
  clock.lap("imports");

  list_pending(dependents.pending, report);
  report.dependents_updated.assign(dependents.updated.begin(), dependents.updated.end());
  clock.restart();
  if (phases.impacted_tests) {
    report.impacted_tests = phases.impacted_tests(
        {root, report.dependents_pending, report.dependents_updated, report.changed_files, touched});
  }
  clock.lap("tests");
  if (phases.docs_drift) report.docs_drift = phases.docs_drift(root, removed_symbols(sources));
  clock.lap("docs");

  const uint64_t total = elapsed_ms(start);
  auto ms = [&](std::string_view phase) {
    const auto it = timings.find(std::string(phase));
    return it == timings.end() ? 0 : it->second;
  };
  log::info(
      kLogTarget,
      "verify_done: {} changed file(s), {} pending dependent(s); git {}ms, parse {}ms, dependents {}ms, "
      "imports {}ms, tests {}ms, docs {}ms; total {}ms",
      report.changed_files.size(), dependents.pending.size(), ms(kPhases[0]), ms(kPhases[1]), ms(kPhases[2]),
      ms(kPhases[3]), ms(kPhases[4]), ms(kPhases[5]), total);
  if (total >= kSlowCheckMs) {
    timings["total"] = total;
    report.timings_ms = std::move(timings);
  }
  report.summary = verdict(report);
  return report;
}

}  // namespace zarn::verify
