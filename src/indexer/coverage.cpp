#include "indexer/coverage.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/json.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/zarn_files.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kCoverageFile = "coverage.json";

uint64_t count_or_zero(const Json& report, std::string_view key) {
  auto found = report.find(key);
  return found != report.end() && found->is_number_unsigned() ? found->get<uint64_t>() : 0;
}

}  // namespace

void write_coverage_report(const fs::path& root, const WorkspaceWalk& walk, const db::GraphDb& db) {
  std::vector<const SkippedFile*> ordered;
  for (const SkippedFile& file : walk.skipped) ordered.push_back(&file);
  std::stable_sort(ordered.begin(), ordered.end(), [](const SkippedFile* a, const SkippedFile* b) {
    return a->size_kb != b->size_kb ? a->size_kb > b->size_kb : a->path < b->path;
  });
  const auto oversized =
      static_cast<uint64_t>(std::count_if(walk.skipped.begin(), walk.skipped.end(),
                                          [](const SkippedFile& f) { return f.reason == "oversized"; }));
  Json listed = Json::array();
  for (size_t i = 0; i < ordered.size() && i < kCoverageSkippedListed; ++i) {
    listed.push_back(
        {{"path", ordered[i]->path}, {"reason", ordered[i]->reason}, {"size_kb", ordered[i]->size_kb}});
  }
  const db::PartlyParsed partly = db::partly_parsed_files(db, kCoverageSkippedListed);
  Json partly_listed = Json::array();
  for (const db::PartlyParsedFile& file : partly.first)
    partly_listed.push_back({{"path", file.path}, {"first_error_line", file.line}});
  Json report{{"max_file_size_kb", walk.max_file_size_kb},
              {"skipped_files", std::move(listed)},
              {"skipped_minified", walk.skipped.size() - oversized},
              {"skipped_oversized", oversized},
              {"unparsed_code_files", walk.unparsed_counts},
              {"unparsed_file_paths", walk.unparsed_samples},
              {"partly_parsed", partly.total},
              {"partly_parsed_files", std::move(partly_listed)}};
  try {
    write_zarn_file(root, kCoverageFile, report);
  } catch (const Error&) {
    // The previous report, if any, stays; nothing depends on this one being current.
  }
}

std::optional<CoverageSummary> read_coverage(const fs::path& root) {
  std::optional<std::string> text;
  try {
    text = platform::read_regular_file(root / kZarnFolder / kCoverageFile);
  } catch (const Error&) {
  }
  if (!text) return std::nullopt;
  std::optional<Json> report = json::try_parse(*text);
  if (!report) return std::nullopt;
  CoverageSummary summary;
  if (!report->is_object()) return summary;
  auto skipped = report->find("skipped_files");
  if (skipped != report->end() && skipped->is_array()) {
    for (const Json& file : *skipped) {
      if (!file.is_object() || file.value("reason", Json()) != "oversized") continue;
      auto path = file.find("path");
      if (path == file.end() || !path->is_string()) continue;
      summary.oversized.push_back(
          fmt::format("{} ({} KB)", path->get<std::string>(), count_or_zero(file, "size_kb")));
    }
  }
  auto partly = report->find("partly_parsed_files");
  if (partly != report->end() && partly->is_array()) {
    for (const Json& file : *partly) {
      if (!file.is_object()) continue;
      auto path = file.find("path");
      if (path == file.end() || !path->is_string()) continue;
      summary.partly_parsed.push_back(
          fmt::format("{} (line {})", path->get<std::string>(), count_or_zero(file, "first_error_line")));
    }
  }
  summary.partly_parsed_total = count_or_zero(*report, "partly_parsed");
  summary.max_file_size_kb = count_or_zero(*report, "max_file_size_kb");
  summary.skipped_oversized = count_or_zero(*report, "skipped_oversized");
  summary.skipped_minified = count_or_zero(*report, "skipped_minified");
  return summary;
}

}  // namespace zarn::indexer::incremental
