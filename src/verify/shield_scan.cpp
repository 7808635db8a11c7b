#include "verify/shield_scan.hpp"

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/repo_config.hpp"
#include "indexer/parallel_for.hpp"
#include "parser/language.hpp"
#include "platform/fs.hpp"
#include "utils/paths.hpp"

namespace zarn::verify {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::verify::shield_scan";

// Build output, dependencies and tool state, sought in "/" and the root-relative path.
constexpr std::string_view kSkippedSegments[] = {"/.zarn/", "/node_modules/", "/target/", "/.git/",
                                                 "/venv/",  "/.venv/",        "/dist/",   "/build/"};

bool has_skipped_segment(std::string_view slashed) {
  return std::any_of(std::begin(kSkippedSegments), std::end(kSkippedSegments),
                     [slashed](std::string_view segment) { return slashed.find(segment) != slashed.npos; });
}

// The repository's size cap, never above the ceiling.
std::optional<uint64_t> size_limit(const fs::path& root) {
  try {
    return config::load_repo_config(root).max_file_size_bytes();
  } catch (const Error& e) {
    log::debug(kLogTarget, "shield scan uses the default size limit: {}", e.what());
    return kFallbackScanLimitBytes;
  }
}

// A folder under a skipped segment holds only files the scan would skip, so it is not entered at all.
bool is_pruned(const utils::WalkEntry& entry) {
  if (!not_nested_checkout(entry)) return true;
  return entry.is_folder() && has_skipped_segment("/" + entry.path + "/");
}

const utils::WalkOptions& scan_walk_options() {
  static const utils::WalkOptions options{
      .git_ignores = true, .ignore_files = {".ignore", ".zarn_ignore", ".zarnignore"}, .prune = is_pruned};
  return options;
}

struct Candidate {
  std::string path;  // below the root
  fs::path full_path;
};

std::vector<Candidate> list_candidates(const fs::path& root, std::optional<uint64_t> limit) {
  std::vector<Candidate> candidates;
  const auto visit = [&](const utils::WalkEntry& entry) {
    if (entry.type != platform::FileType::regular || !entry.info || !entry.info->is_regular()) return;
    if (!parser::detect_language(entry.path)) return;
    if (has_skipped_segment("/" + entry.path)) return;
    if (limit && entry.info->size > *limit) return;
    candidates.push_back({entry.path, entry.full_path});
  };
  try {
    utils::walk(root, scan_walk_options(), visit, [](const Error&) {});
  } catch (const Error& e) {
    log::debug(kLogTarget, "shield scan cannot walk {}: {}", root.string(), e.what());
  }
  return candidates;
}

struct Scanned {
  bool read = false;
  std::vector<Finding> findings;
};

Scanned scan_candidate(const Candidate& candidate, std::optional<uint64_t> limit) {
  try {
    std::optional<std::string> bytes =
        platform::read_file(candidate.full_path, limit.value_or(platform::kNoLimit));
    if (!bytes) return {};
    return {true, scan_file_literals(candidate.path, text::to_valid_utf8(*bytes))};
  } catch (const std::exception&) {
    return {};  // unreadable, or grown past the limit since the walk: not counted
  }
}

void add_file(ShieldReport& report, std::string path, std::vector<Finding> findings) {
  report.total_findings += findings.size();
  for (const Finding& finding : findings) {
    ++report.by_kind[std::string(shield::kind_info(finding.kind).report_key)];
    ++(shield::is_secret(finding.kind) ? report.secrets : report.pii);
    if (finding.in_comment) ++report.in_comments;
  }
  report.files.push_back({std::move(path), std::move(findings)});
}

}  // namespace

bool not_nested_checkout(const utils::WalkEntry& entry) {
  return !(entry.is_folder() && utils::has_git_dir(entry.full_path, entry.depth));
}

ShieldReport scan_workspace(const fs::path& root) {
  const std::optional<uint64_t> limit = size_limit(root);
  std::vector<Candidate> candidates = list_candidates(root, limit);
  std::vector<Scanned> scanned(candidates.size());
  indexer::parallel_for(candidates.size(),
                        [&](size_t i) { scanned[i] = scan_candidate(candidates[i], limit); });

  ShieldReport report;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!scanned[i].read) continue;
    ++report.files_scanned;
    if (!scanned[i].findings.empty()) {
      add_file(report, std::move(candidates[i].path), std::move(scanned[i].findings));
    }
  }
  std::stable_sort(
      report.files.begin(), report.files.end(),
      [](const FileFindings& a, const FileFindings& b) { return a.findings.size() > b.findings.size(); });
  return report;
}

OrderedJson to_json(const ShieldReport& report) {
  OrderedJson by_kind = OrderedJson::object();
  for (const auto& [key, count] : report.by_kind) by_kind[key] = count;
  OrderedJson files = OrderedJson::array();
  for (const FileFindings& file : report.files) {
    OrderedJson findings = OrderedJson::array();
    for (const Finding& f : file.findings) {
      findings.push_back({{"kind", shield::kind_info(f.kind).name},
                          {"line", f.line},
                          {"start_byte", f.start_byte},
                          {"end_byte", f.end_byte},
                          {"in_comment", f.in_comment},
                          {"preview", f.preview}});
    }
    files.push_back({{"file", file.file}, {"findings", std::move(findings)}});
  }
  return {{"files_scanned", report.files_scanned},
          {"total_findings", report.total_findings},
          {"secrets", report.secrets},
          {"pii", report.pii},
          {"in_comments", report.in_comments},
          {"by_kind", std::move(by_kind)},
          {"files", std::move(files)}};
}

}  // namespace zarn::verify
