// The stop gate's items and the reason text they make: one line each, in a fixed order, with a cap per kind
// so that the reason stays short.

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "base/json.hpp"
#include "base/text.hpp"
#include "main/hooks/stop_gate.hpp"
#include "test_runner/test_files.hpp"

namespace zarn::main::hooks {
namespace {

constexpr size_t kForbiddenItems = 6;
constexpr size_t kMissingItems = 6;
constexpr size_t kParseErrorItems = 5;
constexpr size_t kBrokenImportItems = 10;
constexpr size_t kHelperItems = 3;
constexpr size_t kRunItems = 6;
constexpr size_t kDependentItems = 3;
constexpr size_t kOutOfScopeItems = 8;
constexpr size_t kUnmentionedShown = 6;
constexpr size_t kFailedOutputTail = 600;

std::vector<std::string> string_elements(const Json& object, const char* key) {
  std::vector<std::string> texts;
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return texts;
  for (const Json& element : *it) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

// A line number as written, when it is a non-negative integer; 0 for anything else.
uint64_t line_member(const Json& object) {
  if (!object.is_object()) return 0;
  auto it = object.find("line");
  if (it == object.end()) return 0;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return 0;
}

template <typename Each>
void for_first(const Json& array, size_t limit, Each each) {
  if (!array.is_array()) return;
  for (size_t i = 0; i < array.size() && i < limit; ++i) each(array[i]);
}

std::vector<std::string> helper_items(const std::vector<UntouchedTest>& tests) {
  std::vector<std::string> lines;
  for (const UntouchedTest& test : tests) {
    if (test.runnable) continue;
    if (lines.size() == kHelperItems) break;
    const std::string refs = text::join(test.references, ", ");
    lines.push_back(
        fmt::format("- `{}` is a shared test helper tied to code you changed{}: UPDATE it to match "
                    "your changes — hidden/CI test suites will use YOUR version of this helper.",
                    test.file, refs.empty() ? "" : fmt::format(" (it references {})", refs)));
  }
  return lines;
}

std::string_view output_tail(std::string_view output) {
  if (output.size() <= kFailedOutputTail) return output;
  return output.substr(text::floor_char_boundary(output, output.size() - kFailedOutputTail));
}

template <typename Texts>
void append_first(std::vector<std::string>& items, const Texts& texts, size_t limit,
                  std::string_view pattern) {
  for (size_t i = 0; i < texts.size() && i < limit; ++i)
    items.push_back(fmt::format(fmt::runtime(pattern), texts[i]));
}

}  // namespace

std::vector<UntouchedTest> lookup_touched(const Json& impacted_tests) {
  std::vector<UntouchedTest> tests;
  if (!impacted_tests.is_array()) return tests;
  for (const Json& entry : impacted_tests) {
    if (!entry.is_object()) continue;
    if (auto touched = entry.find("touched"); touched != entry.end() && *touched == true) continue;
    auto file = entry.find("file");
    if (file == entry.end() || !file->is_string()) continue;
    auto runnable = entry.find("runnable");
    tests.push_back(
        {.file = file->get<std::string>(),
         .references = string_elements(entry, "references"),
         .runnable = runnable == entry.end() || !runnable->is_boolean() || runnable->get<bool>()});
  }
  return tests;
}

std::vector<std::string> format_verify_entries(const Json& dependents_pending) {
  std::vector<std::string> lines;
  if (!dependents_pending.is_array()) return lines;
  for (const Json& entry : dependents_pending) {
    if (lines.size() == kDependentItems) break;
    if (!entry.is_object()) continue;
    auto file = entry.find("file");
    if (file == entry.end() || !file->is_string() || verify::is_test_file_path(file->get<std::string>()))
      continue;
    const std::string refs = text::join(string_elements(entry, "references"), ", ");
    lines.push_back(
        fmt::format("- `{}` references {} you changed and was not touched: visit it and update it if "
                    "the change reaches it.",
                    file->get<std::string>(), refs.empty() ? "code" : refs));
  }
  return lines;
}

TestItems instruct_test_items(const std::vector<UntouchedTest>& tests) {
  TestItems items{.lines = helper_items(tests)};
  items.blocking = !items.lines.empty();
  size_t runnable = 0;
  for (const UntouchedTest& test : tests) {
    if (!test.runnable) continue;
    items.blocking = true;
    if (++runnable > kRunItems) continue;
    const std::string refs = text::join(test.references, ", ");
    items.lines.push_back(
        fmt::format("- `{}` tests code you changed{} and was not touched: RUN it now and fix any "
                    "failure; if you already ran it green, say so and stop again.",
                    test.file, refs.empty() ? "" : fmt::format(" (references {})", refs)));
  }
  if (runnable > kRunItems) {
    items.lines.push_back(
        fmt::format("- ...and {} more impacted test file(s) - call verify_done for the full list.",
                    runnable - kRunItems));
  }
  return items;
}

TestItems ran_test_items(const std::vector<UntouchedTest>& tests,
                         const std::vector<test_runner::TestRun>& runs) {
  TestItems items{.lines = helper_items(tests)};
  items.blocking = !items.lines.empty();
  for (const test_runner::TestRun& run : runs) {
    if (run.passed == false) {
      items.lines.push_back(
          fmt::format("- zarn RAN your impacted test `{}` (`{}`) and it FAILED{}. Output tail:\n{}", run.file,
                      run.command, run.exit_code ? fmt::format(" (exit {})", *run.exit_code) : "",
                      output_tail(run.output_tail)));
      items.blocking = true;
    } else if (!run.passed && run.skipped_reason) {
      items.lines.push_back(
          fmt::format("- `{}` tests code you changed but could not be auto-run ({}) - run it "
                      "yourself and fix any failure before finishing",
                      run.file, *run.skipped_reason));
      items.blocking = true;
    }
  }
  return items;
}

std::vector<std::string> parse_error_items(const Json& parse_errors) {
  std::vector<std::string> items;
  for_first(parse_errors, kParseErrorItems, [&](const Json& entry) {
    items.push_back(fmt::format("- {} no longer parses: {}", json::text_or(entry, "file", "?"),
                                json::text_or(entry, "error", "syntax error")));
  });
  return items;
}

std::vector<std::string> broken_import_items(const Json& broken_imports) {
  std::vector<std::string> items;
  for_first(broken_imports, kBrokenImportItems, [&](const Json& entry) {
    items.push_back(fmt::format("- {}:{} imports `{}` from {} but that name no longer exists there",
                                json::text_or(entry, "file", "?"), line_member(entry),
                                json::text_or(entry, "imports", "?"),
                                json::text_or(entry, "from_changed_file", "?")));
  });
  return items;
}

std::vector<std::string> broken_call_items(const Json& broken_calls) {
  std::vector<std::string> items;
  for_first(broken_calls, kBrokenImportItems, [&](const Json& entry) {
    items.push_back(fmt::format("- {}:{} calls `{}` of {} but that name no longer exists there",
                                json::text_or(entry, "file", "?"), line_member(entry),
                                json::text_or(entry, "calls", "?"),
                                json::text_or(entry, "from_changed_file", "?")));
  });
  return items;
}

std::optional<std::string> block_reason(const GateFindings& findings) {
  const verify::SpecReport& spec = findings.spec;
  const bool scope_blocks = findings.strict_scope && !findings.out_of_scope.empty();
  if (findings.broken_imports.empty() && findings.parse_errors.empty() && spec.forbidden_touched.empty() &&
      spec.artifacts_missing.empty() && !findings.tests.blocking && !scope_blocks)
    return std::nullopt;

  std::vector<std::string> items;
  append_first(items, spec.forbidden_touched, kForbiddenItems,
               "- the task says NOT to modify `{}` but this session changed it - revert or justify");
  append_first(items, spec.artifacts_missing, kMissingItems,
               "- the task asks you to write `{}` and it does not exist yet");
  items.insert(items.end(), findings.parse_errors.begin(), findings.parse_errors.end());
  items.insert(items.end(), findings.broken_imports.begin(), findings.broken_imports.end());
  items.insert(items.end(), findings.tests.lines.begin(), findings.tests.lines.end());
  items.insert(items.end(), findings.dependents.begin(), findings.dependents.end());
  if (scope_blocks) {
    append_first(
        items, findings.out_of_scope, kOutOfScopeItems,
        "- `{}` was changed but is neither mentioned by the task nor graph-connected to its code region - "
        "revert it, or state a one-line justification and stop again");
  }
  if (const auto& unmentioned = spec.unmentioned_changes; !unmentioned.empty()) {
    const std::vector<std::string> shown(
        unmentioned.begin(), unmentioned.begin() + std::min(unmentioned.size(), kUnmentionedShown));
    items.push_back(
        fmt::format("Also note (informational, not blocking): {} changed file(s) the task never "
                    "mentions: {} - double-check they were actually needed.",
                    unmentioned.size(), text::join(shown, ", ")));
  }
  return fmt::format(
      "zarn verify found mechanically checkable gaps between this session's work and the "
      "task:\n{}\nFix each item above, then stop. This check will not repeat.",
      text::join(items, "\n"));
}

}  // namespace zarn::main::hooks
