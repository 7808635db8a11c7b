#include "main/commands/verify_report.hpp"

#include <fmt/core.h>

#include "base/text.hpp"

namespace zarn::main::commands {
namespace {

constexpr size_t kUnmentionedShown = 10;
constexpr size_t kTailLinesShown = 12;
constexpr std::string_view kNotDone = "NOT DONE: ";
constexpr std::string_view kAlsoVisit = "Also visit";

std::string join_lines(const std::vector<int64_t>& lines) {
  std::vector<std::string> texts;
  for (int64_t line : lines) texts.push_back(std::to_string(line));
  return text::join(texts, ", ");
}

void task_block(const verify::SpecReport& spec, std::string& out) {
  if (!spec.forbidden_touched.empty() || !spec.artifacts_missing.empty()) {
    out += "\n  TASK CONSTRAINTS:\n";
    for (const auto& f : spec.forbidden_touched)
      out += fmt::format("    ✗ task forbids modifying `{}` - changed\n", f);
    for (const auto& a : spec.artifacts_missing)
      out += fmt::format("    ✗ promised artifact `{}` does not exist\n", a);
  }
  if (!spec.unmentioned_changes.empty()) {
    out += fmt::format("\n  SCOPE (informational): {} changed file(s) the task never mentions:\n",
                       spec.unmentioned_changes.size());
    for (size_t i = 0; i < spec.unmentioned_changes.size() && i < kUnmentionedShown; ++i) {
      out += fmt::format("    ? {}\n", spec.unmentioned_changes[i]);
    }
  }
}

std::string impacted_line(const verify::ImpactedTest& test) {
  const std::string refs = text::join(test.references, ", ");
  if (!test.runnable) {
    return fmt::format("    ! {} (shared test helper{} - UPDATE it to match your changes)\n", test.file,
                       refs.empty() ? "" : ", references " + refs);
  }
  if (test.touched) return fmt::format("    ! {} (touched this session)\n", test.file);
  return fmt::format("    ! {} (references {})\n", test.file, refs);
}

void test_run_lines(const test_runner::TestRun& run, std::string& out) {
  if (run.passed == true) {
    out += fmt::format("    ✓ {} passed ({} ms)\n", run.file, run.duration_ms);
    return;
  }
  if (!run.passed) {
    if (run.skipped_reason) out += fmt::format("    - {} skipped: {}\n", run.file, *run.skipped_reason);
    return;
  }
  out += fmt::format("    ✗ {} FAILED{} - `{}`\n", run.file,
                     run.exit_code ? fmt::format(" (exit {})", *run.exit_code) : "", run.command);
  std::vector<std::string_view> lines = text::split(run.output_tail, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  const size_t first = lines.size() > kTailLinesShown ? lines.size() - kTailLinesShown : 0;
  for (size_t i = first; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    out += fmt::format("        {}\n", line);
  }
}

// The part of the summary from "Also visit" to its end.
std::string follow_up_findings(std::string_view summary) {
  const size_t at = summary.find(kAlsoVisit);
  return at == std::string_view::npos ? "No further mechanical findings." : std::string(summary.substr(at));
}

// Each section only when it has entries, an empty line between sections.
void sections(const verify::VerifyReport& r, const std::optional<TestRuns>& runs, std::string& out) {
  bool first = true;
  auto header = [&](const std::string& title) {
    if (!first) out += "\n";
    first = false;
    out += "  " + title + "\n";
  };
  header(fmt::format("Changed files ({}):", r.changed_files.size()));
  for (const auto& f : r.changed_files) out += fmt::format("    ~ {}\n", f);
  if (!r.parse_errors.empty()) {
    header(fmt::format("PARSE ERRORS ({}):", r.parse_errors.size()));
    for (const auto& e : r.parse_errors) out += fmt::format("    ✗ {} - {}\n", e.file, e.error);
  }
  if (!r.broken_imports.empty()) {
    header(fmt::format("BROKEN IMPORTS ({}):", r.broken_imports.size()));
    for (const auto& b : r.broken_imports) {
      out += fmt::format("    ✗ {}:{} imports `{}` from {} - name no longer exists\n", b.file, b.line,
                         b.imports, b.from_changed_file);
    }
  }
  if (!r.broken_calls.empty()) {
    header(fmt::format("BROKEN CALLS ({}):", r.broken_calls.size()));
    for (const auto& c : r.broken_calls) {
      out += fmt::format("    ✗ {}:{} calls `{}` of {} - name no longer exists\n", c.file, c.line, c.calls,
                         c.from_changed_file);
    }
  }
  if (!r.dependents_pending.empty()) {
    header(fmt::format("DEPENDENTS NOT TOUCHED ({}):", r.dependents_pending.size()));
    for (const auto& d : r.dependents_pending) {
      out += fmt::format("    ? {}{} references {}\n", d.file,
                         d.lines.empty() ? "" : " (lines " + join_lines(d.lines) + ")",
                         text::join(d.references, ", "));
    }
    if (r.dependents_pending_omitted > 0)
      out += fmt::format("    … and {} more file(s) not listed\n", r.dependents_pending_omitted);
  }
  if (!r.impacted_tests.empty()) {
    header(fmt::format("IMPACTED TESTS ({}) - run before declaring done:", r.impacted_tests.size()));
    for (const auto& t : r.impacted_tests) out += impacted_line(t);
  }
  if (runs) {
    header(fmt::format("TEST RUNS ({}):", runs->size()));
    for (const auto& run : *runs) test_run_lines(run, out);
  }
  if (!r.docs_drift.empty()) {
    header(fmt::format("DOCS DRIFT ({}):", r.docs_drift.size()));
    for (const auto& d : r.docs_drift) {
      out += fmt::format("    ? {}:{} still references `{}` (removed/renamed in {})\n", d.file, d.line,
                         d.symbol, d.from_changed_file);
    }
  }
  if (!r.timings_ms.empty()) {
    std::vector<std::string> entries;
    for (const auto& [phase, ms] : r.timings_ms) entries.push_back(fmt::format("{} {}ms", phase, ms));
    header(fmt::format("TIMINGS (slow run): {}", text::join(entries, ", ")));
  }
}

}  // namespace

std::string verdict_line(const verify::VerifyReport& report, const std::optional<TestRuns>& runs) {
  if (!runs) return report.summary;
  std::vector<std::string> failed;
  size_t passed = 0;
  for (const auto& run : *runs) {
    if (run.passed == false) failed.push_back(run.file);
    if (run.passed == true) ++passed;
  }
  if (!failed.empty()) {
    return fmt::format(
        "NOT DONE: {} impacted test(s) FAILED when run ({}) — fix the failure before anything else on this "
        "list.",
        failed.size(), text::join(failed, ", "));
  }
  // Green tests never hide what the check itself found: a summary that says the work is not done stays.
  if (passed == 0 || report.summary.starts_with(kNotDone)) return report.summary;
  const size_t not_run = runs->size() - passed;
  const std::string follow_up = follow_up_findings(report.summary);
  if (not_run > 0) {
    return fmt::format(
        "{} impacted test(s) ran green just now; {} could not be run automatically (see TEST RUNS) — run "
        "those "
        "yourself. {}",
        passed, not_run, follow_up);
  }
  return fmt::format("{} impacted test(s) ran green just now. {}", passed, follow_up);
}

std::string render_verify_report(const verify::VerifyReport& report,
                                 const std::optional<verify::SpecReport>& spec,
                                 const std::optional<TestRuns>& runs) {
  std::string out;
  if (spec) task_block(*spec, out);
  out += "\n  zarn verify - mechanical completion check\n\n";
  if (report.changed_files.empty()) return out + fmt::format("  {}\n", report.summary);
  sections(report, runs, out);
  return out + fmt::format("\n  {}\n", verdict_line(report, runs));
}

}  // namespace zarn::main::commands
