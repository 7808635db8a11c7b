#pragma once
// The half of a file's sync that needs no index writes: skip tests, one read of the content for both the
// hash and the parse, the nodes' secrets masked and the rendered skeletons. Batches run it in a pool, ahead
// of the one writer. Any thread; the indexer and the stored-hash lookup must be safe to share.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"
#include "indexer/indexer.hpp"
#include "parser/parse_result.hpp"

namespace zarn::indexer::incremental {

// The stored content hash of a root-relative path, or none.
using StoredHashLookup = std::function<std::optional<std::string>(const std::string& relative_path)>;

struct FileReading {
  enum class Outcome { skipped, unchanged, missing, parsed, unparsable, failed };

  fs::path path;  // as passed in
  std::string relative_path;
  Outcome outcome = Outcome::skipped;
  std::string hash;
  std::optional<parser::ParseResult> parsed;  // secrets masked, with skeletons
  // The search text of each parsed node, in order, made where the file is read rather than by the writer.
  std::vector<std::string> search_texts;
  std::string words;           // the file's index words, secrets masked, when it was read
  std::optional<Error> error;  // why it failed to parse, or could not be read
  time::Instant started;
};

// What a sync reads once for all its files.
struct ReadRules {
  uint64_t max_file_size_kb;
  // The paths come from a walk of the root just made, which applied its own tests already.
  bool walked = false;
};

// With the size cap that the repository's `max_file_size_kb` puts in effect: the default when it cannot be
// loaded.
ReadRules read_rules(const fs::path& root, bool walked);

// Never throws: a failure is an outcome.
FileReading read_for_sync(const IncrementalIndexer& indexer, const fs::path& path, const ReadRules& rules,
                          const StoredHashLookup& stored_hash);

}  // namespace zarn::indexer::incremental
