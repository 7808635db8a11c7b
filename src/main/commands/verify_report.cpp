#include "main/commands/verify_report.hpp"

#include <fmt/core.h>

#include "base/text.hpp"

namespace zarn::main::commands {
namespace {

constexpr size_t kUnmentionedShown = 10;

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

// Each section only when it has entries, an empty line between sections.
void sections(const verify::VerifyReport& r, std::string& out) {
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
  if (!r.dependents_pending.empty()) {
    header(fmt::format("DEPENDENTS NOT TOUCHED ({}):", r.dependents_pending.size()));
    for (const auto& d : r.dependents_pending) {
      out += fmt::format("    ? {}{} references {}\n", d.file,
                         d.lines.empty() ? "" : " (lines " + join_lines(d.lines) + ")",
                         text::join(d.references, ", "));
    }
  }
  if (!r.impacted_tests.empty()) {
    header(fmt::format("IMPACTED TESTS ({}) - run before declaring done:", r.impacted_tests.size()));
    for (const auto& t : r.impacted_tests) out += impacted_line(t);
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

std::string render_verify_report(const verify::VerifyReport& report,
                                 const std::optional<verify::SpecReport>& spec) {
  std::string out;
  if (spec) task_block(*spec, out);
  out += "\n  zarn verify - mechanical completion check\n\n";
  if (report.changed_files.empty()) return out + fmt::format("  {}\n", report.summary);
  sections(report, out);
  return out + fmt::format("\n  {}\n", report.summary);
}

}  // namespace zarn::main::commands
