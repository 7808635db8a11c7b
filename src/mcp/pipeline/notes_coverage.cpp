// The coverage file's notes: files of types the index cannot parse, those of them the task seems to reach,
// and files skipped for their size.

#include <fmt/format.h>

#include <algorithm>

#include "base/json.hpp"
#include "base/text.hpp"
#include "mcp/pipeline/notes.hpp"
#include "mcp/pipeline/notes_read.hpp"
#include "mcp/pipeline/notes_texts.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr std::string_view kCoverageFile = "coverage.json";
constexpr size_t kMaxUnparsedGroups = 4;
constexpr size_t kStatusExamples = 3;
constexpr size_t kOversizedExamples = 3;
constexpr size_t kMaxMatchingPaths = 8;
// Task words this long are sought in file names; this long, anywhere in the path.
constexpr size_t kMinNameWord = 4;
constexpr size_t kMinPathWord = 6;

std::vector<std::string> string_elements(const Json& paths, const std::string& extension) {
  std::vector<std::string> out;
  auto found = paths.find(extension);
  if (found == paths.end() || !found->is_array()) return out;
  for (const Json& path : *found) {
    if (path.is_string()) out.push_back(path.get<std::string>());
  }
  return out;
}

// " +{n} more" when `total` exceeds what is shown, else nothing.
std::string remainder(uint64_t total, size_t shown) {
  return total > shown ? fmt::format(" +{} more", total - shown) : std::string();
}

// The task's words of 4 bytes or more, pieces between anything that is not a letter or a number.
std::vector<std::string> task_words(std::string_view task) {
  std::vector<std::string> words;
  size_t start = 0;
  auto end_word = [&](size_t end) {
    if (end - start >= kMinNameWord) words.push_back(text::ascii_to_lower(task.substr(start, end - start)));
  };
  for (size_t pos = 0; pos < task.size();) {
    const size_t at = pos;
    if (text::is_alphanumeric(text::decode(task, pos))) continue;
    end_word(at);
    start = pos;
  }
  end_word(task.size());
  return words;
}

bool path_matches(std::string_view path, const std::vector<std::string>& words) {
  const std::string lowered = text::ascii_to_lower(path);
  const std::string_view name = std::string_view(lowered).substr(lowered.rfind('/') + 1);
  return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
    return name.find(word) != std::string_view::npos ||
           (word.size() >= kMinPathWord && lowered.find(word) != std::string::npos);
  });
}

}  // namespace

std::vector<UnparsedGroup> unparsed_code_files(const fs::path& root) {
  std::optional<Json> coverage = read_zarn_object(root, kCoverageFile);
  if (!coverage) return {};
  auto counts = coverage->find("unparsed_code_files");
  if (counts == coverage->end() || !counts->is_object()) return {};
  auto listed = coverage->find("unparsed_file_paths");
  const Json paths = listed != coverage->end() && listed->is_object() ? *listed : Json::object();
  std::vector<UnparsedGroup> groups;
  for (const auto& [extension, count] : counts->items()) {
    if (!count.is_number_unsigned()) continue;  // negative integers are signed, fractions are floats
    groups.push_back({extension, string_elements(paths, extension), count.get<uint64_t>()});
  }
  std::sort(groups.begin(), groups.end(), [](const UnparsedGroup& a, const UnparsedGroup& b) {
    return a.count != b.count ? a.count > b.count : a.extension < b.extension;
  });
  if (groups.size() > kMaxUnparsedGroups) groups.resize(kMaxUnparsedGroups);
  return groups;
}

std::string render_unparsed_status(const std::vector<UnparsedGroup>& groups) {
  if (groups.empty()) return {};
  std::vector<std::string> counts;
  std::vector<std::string> examples;
  uint64_t total = 0;
  for (const UnparsedGroup& group : groups) {
    counts.push_back(fmt::format("{} .{}", group.count, group.extension));
    total += group.count;
    for (const std::string& file : group.files) {
      if (examples.size() < kStatusExamples) examples.push_back(file);
    }
  }
  const std::string tail = examples.empty() ? std::string()
                                            : fmt::format(kUnparsedStatusTail, text::join(examples, ", "),
                                                          remainder(total, examples.size()));
  return fmt::format(kUnparsedStatus, text::join(counts, ", "), tail);
}

std::vector<std::string> unparsed_files_matching_task(std::string_view task,
                                                      const std::vector<UnparsedGroup>& groups) {
  const std::vector<std::string> words = task_words(task);
  std::vector<std::string> matching;
  for (const UnparsedGroup& group : groups) {
    for (const std::string& path : group.files) {
      if (matching.size() == kMaxMatchingPaths) return matching;
      if (path_matches(path, words) && std::find(matching.begin(), matching.end(), path) == matching.end()) {
        matching.push_back(path);
      }
    }
  }
  return matching;
}

std::string render_not_indexed_block(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string out(kNotIndexedHeader);
  for (const std::string& path : paths) out += fmt::format("- {}\n", path);
  return out;
}

std::string render_oversized_notes(const std::vector<OversizedRecord>& records) {
  std::string out;
  for (const OversizedRecord& record : records) {
    const indexer::incremental::CoverageSummary& coverage = record.coverage;
    if (coverage.skipped_oversized == 0) continue;
    const std::string prefix = records.size() > 1 ? fmt::format("[{}] ", record.alias) : std::string();
    const std::vector<std::string> shown(
        coverage.oversized.begin(),
        coverage.oversized.begin() +
            static_cast<ptrdiff_t>(std::min(coverage.oversized.size(), kOversizedExamples)));
    const std::string examples = shown.empty()
                                     ? std::string()
                                     : fmt::format(" (e.g. {}{})", text::join(shown, ", "),
                                                   remainder(coverage.skipped_oversized, shown.size()));
    out +=
        fmt::format(kOversizedNote, prefix, coverage.skipped_oversized, coverage.max_file_size_kb, examples);
  }
  return out;
}

}  // namespace zarn::mcp::pipeline
