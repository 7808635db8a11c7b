#include "main/commands/shield.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/error.hpp"
#include "base/json.hpp"
#include "main/commands/query_support.hpp"
#include "utils/paths.hpp"
#include "verify/shield_scan.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;

constexpr size_t kTopFiles = 8;
constexpr size_t kSamples = 12;

std::string text_report(const verify::ShieldReport& report) {
  std::string out = "\n  zarn shield - what this codebase hands to any AI agent that reads it\n\n";
  out += fmt::format("  Files scanned: {}\n", report.files_scanned);
  if (report.total_findings == 0) {
    return out + "  No PII or secrets detected in comments or string literals. Clean.\n";
  }
  out += fmt::format("  Findings: {}  ({} secrets, {} PII; {} inside comments)\n", report.total_findings,
                     report.secrets, report.pii, report.in_comments);
  out += "\n  By kind:\n";
  for (const auto& [key, count] : report.by_kind) out += fmt::format("    {:>5}  {}\n", count, key);
  out += "\n  Top files:\n";
  for (size_t i = 0; i < report.files.size() && i < kTopFiles; ++i) {
    out += fmt::format("    {:>5}  {}\n", report.files[i].findings.size(), report.files[i].file);
  }
  out += "\n  Samples (masked):\n";
  size_t shown = 0;
  for (const verify::FileFindings& file : report.files) {
    for (const verify::Finding& f : file.findings) {
      if (shown == kSamples) break;
      ++shown;
      out += fmt::format("    {}:{}  [{}/{}]  {}\n", file.file, f.line,
                         zarn::shield::kind_info(f.kind).report_key, f.in_comment ? "comment" : "literal",
                         f.preview);
    }
  }
  return out + "\n";
}

}  // namespace

int shield(const Shield& command) {
  const bool json = std::get<Shield::Scan>(command.command).json;
  const verify::ShieldReport report = verify::scan_workspace(working_root());
  const std::string out = json ? json::pretty(verify::to_json(report)) : text_report(report);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace zarn::main::commands
