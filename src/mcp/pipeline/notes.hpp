#pragma once
// Notes on what the index does not hold, so that an agent reading the pipeline's answer does not take
// silence for absence: languages whose calls the index does not resolve, files it could not parse (and
// those of them the task seems to reach), files skipped for their size, and an index written by another
// version. Read from the files the indexer keeps beside the index, once a request, but for the manifest's
// notes, which are read again only once the manifest is another file or has changed; a missing or malformed
// file reads as nothing to report. The readers block on file reads; the renderers are pure. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/coverage.hpp"

namespace zarn::mcp::pipeline {

namespace fs = std::filesystem;

// A language with a large share of the index and no resolved calls.
struct LanguageCallGap {
  std::string language;
  int64_t nodes = 0;
  uint32_t percent = 0;         // of all nodes, rounded
  bool no_paren_calls = false;  // its calls are written without parentheses, so none are expected
  bool operator==(const LanguageCallGap&) const = default;
};

// The files of one extension that the last index run could not parse.
struct UnparsedGroup {
  std::string extension;           // without its dot
  std::vector<std::string> files;  // those the coverage file lists
  uint64_t count = 0;              // may exceed the listed files
  bool operator==(const UnparsedGroup&) const = default;
};

// A served repository with files over its size cap, as its coverage file tells.
struct OversizedRecord {
  std::string alias;
  indexer::incremental::CoverageSummary coverage;
};

// The version that wrote the root's index when it is not this program's.
std::optional<std::string> manifest_version_mismatch(const fs::path& root);

// Languages of at least 20 nodes and 20% of the index with no call edges, largest first.
std::vector<LanguageCallGap> manifest_language_counts(const fs::path& root);

// 0: calls use parentheses; 2: calls do not (so the index resolves none); 1: any other language.
int call_syntax_class(std::string_view language);

// One quoted line a gap; empty for none.
std::string render_call_graph_gaps(const std::vector<LanguageCallGap>& gaps);

// The four extensions with the most unparsed files, most first.
std::vector<UnparsedGroup> unparsed_code_files(const fs::path& root);

// One quoted line with the counts by extension and the first three paths; empty for no groups.
std::string render_unparsed_status(const std::vector<UnparsedGroup>& groups);

// At most eight unparsed paths that the task seems to reach: a word of 4 bytes or more of the task in the
// file's name, or one of 6 bytes or more anywhere in its path (ASCII case ignored).
std::vector<std::string> unparsed_files_matching_task(std::string_view task,
                                                      const std::vector<UnparsedGroup>& groups);

// A section listing those paths for the agent to read itself; empty for no paths.
std::string render_not_indexed_block(const std::vector<std::string>& paths);

// One quoted line a repository with oversized files, the alias named when there are several.
std::string render_oversized_notes(const std::vector<OversizedRecord>& records);

}  // namespace zarn::mcp::pipeline
