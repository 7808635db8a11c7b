#include "test_runner/discovery.hpp"

#include <algorithm>

#include "base/json.hpp"
#include "base/text.hpp"
#include "indexer/parallel_for.hpp"
#include "parser/parse.hpp"
#include "platform/system.hpp"
#include "test_runner/test_files.hpp"
#include "utils/read_file.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::verify {
namespace {

// Shorter stems ("a", "io") would send nearly every test file to the parser.
constexpr size_t kMinStemBytes = 3;
// Test files read ahead of the parser, for each processor.
constexpr size_t kParsesPerProcessor = 2;

// A test file that mentions a changed file's stem, waiting for its imports to be parsed.
struct RelatedCandidate {
  std::string path;
  fs::path full_path;
  bool runnable;
  std::set<std::string> references;  // empty: nothing ties it to the change
};

std::vector<std::string> changed_stems(const std::vector<std::string>& changed) {
  std::vector<std::string> stems;
  for (const std::string& file : changed) {
    std::string stem = fs::path(file).stem().string();
    if (stem.size() >= kMinStemBytes && text::is_valid_utf8(stem)) stems.push_back(std::move(stem));
  }
  return stems;
}

// What ties `text`, the test file at `full_path`, to the changed files: empty when nothing does.
std::set<std::string> references_to(const fs::path& full_path, const fs::path& root,
                                    const std::vector<std::string>& changed) {
  std::set<std::string> references;
  for (const parser::ImportRecord& import : parser::parse_file(full_path, root).imports) {
    for (const std::string& file : changed) {
      if (!import_matches_file(import.module, file)) continue;
      if (import.names.empty()) references.insert(file);
      references.insert(import.names.begin(), import.names.end());
    }
  }
  return references;
}

}  // namespace

OrderedJson to_json(const ImpactedTest& test) {
  return OrderedJson{{"file", test.file},
                     {"references", test.references},
                     {"touched", test.touched},
                     {"runnable", test.runnable}};
}

std::vector<ImpactedTest> find_impacted_tests(const fs::path& root,
                                              const std::vector<PendingDependent>& pending,
                                              const std::vector<std::string>& updated,
                                              const std::vector<std::string>& changed) {
  ImpactedMap impacted;
  for (const PendingDependent& dependent : pending) {
    if (!is_test_file_path(dependent.file)) continue;
    impacted.try_emplace(dependent.file, ImpactedFields{dependent.references, false,
                                                        read_file_under_root(root, dependent.file)});
  }
  auto add_touched = [&](const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      if (!is_test_file_path(file)) continue;
      impacted.try_emplace(file, ImpactedFields{{}, true, read_file_under_root(root, file)});
    }
  };
  add_touched(updated);
  add_touched(changed);
  collect_related_files(root, changed, std::set<std::string>(changed.begin(), changed.end()), impacted);

  std::vector<ImpactedTest> tests;
  for (auto& [file, fields] : impacted) {
    tests.push_back({file, std::move(fields.references), fields.touched, fields.runnable});
  }
  return tests;
}

void collect_related_files(const fs::path& root, const std::vector<std::string>& changed,
                           const std::set<std::string>& touched, ImpactedMap& impacted) {
  std::vector<std::string> stems = changed_stems(changed);
  if (stems.empty()) return;
  size_t files_read = 0;
  bool full = false;      // the map holds enough tests
  bool read_all = false;  // the walk has read as many files as it may
  // Test files that mention a stem, in walk order, parsed a batch at a time on every processor; each
  // batch is then taken in walk order, so the result and where the walk stops are those of one file at a
  // time.
  std::vector<RelatedCandidate> batch;
  const size_t batch_size = std::max<size_t>(1, kParsesPerProcessor * platform::processor_count());
  auto take_batch = [&] {
    indexer::parallel_for(
        batch.size(),
        [&](size_t i) {
          try {
            batch[i].references = references_to(batch[i].full_path, root, changed);
          } catch (const std::exception&) {
            // not parsable: not a test this change reaches
          }
        },
        indexer::kHeavyItems);
    for (RelatedCandidate& candidate : batch) {
      if (full || candidate.references.empty()) continue;
      impacted.try_emplace(
          std::move(candidate.path),
          ImpactedFields{std::vector<std::string>(candidate.references.begin(), candidate.references.end()),
                         false, candidate.runnable});
      full = impacted.size() >= kMaxImpactedTests;
    }
    batch.clear();
  };
  utils::WalkOptions options;
  options.git_ignores = false;
  const utils::BuildFolders build(root);
  // Once done, everything is pruned and the walk unwinds without touching the disk.
  options.prune = [&](const utils::WalkEntry& entry) {
    return full || read_all || (entry.is_folder() && is_skipped_folder(entry.name(), entry.path, build));
  };
  auto visit = [&](const utils::WalkEntry& entry) {
    if (full || read_all || entry.is_folder() || !entry.info || !entry.info->is_regular()) return;
    if (!is_test_file_path(entry.path)) return;
    if (impacted.contains(entry.path) || touched.contains(entry.path)) return;
    if (files_read >= kMaxFilesRead) {
      read_all = true;
      return;
    }
    if (!entry.info || entry.info->size > kMaxReadBytes) return;
    ++files_read;
    try {
      std::string text = utils::read_utf8_file(entry.full_path);
      auto mentions = [&](const std::string& stem) { return text.find(stem) != text.npos; };
      if (std::none_of(stems.begin(), stems.end(), mentions)) return;
      batch.push_back({entry.path, entry.full_path, has_test_markers(text, entry.path), {}});
    } catch (const std::exception&) {
      // Unreadable or not UTF-8: not a test this change reaches.
    }
    if (batch.size() >= batch_size) take_batch();
  };
  try {
    utils::walk(root, options, visit, [](const Error&) {});
  } catch (const std::exception&) {
    // An unlistable root has no related tests.
  }
  take_batch();
}

}  // namespace zarn::verify
