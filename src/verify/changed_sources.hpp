#pragma once
// What the completion check knows of each changed file: whether its working-tree version parses, the names
// it defines now and at HEAD, and its code with comments and strings blanked. One task's thread.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "verify/changed_files.hpp"
#include "verify/doc_drift.hpp"
#include "verify/report.hpp"

namespace zarn::verify {

struct ChangedSource {
  std::string path;
  // The names of its nodes now: none when it does not parse, empty when it is gone.
  std::optional<std::set<std::string>> current_names;
  std::set<std::string> head_names;  // of its committed version; empty without one
  bool at_head = false;              // it has a committed version that parsed
  // Names defined now or at HEAD whose definitions differ between the two (gone ones included); only
  // with `current_names` and `at_head`.
  std::set<std::string> changed_names;
  bool gone = false;                  // deleted, or a rename's old path
  std::optional<std::string> masked;  // filled on first use by `masked_code`
};

// Parses each path now and at HEAD (one git process for all). A file that fails to parse, or that has a
// syntax error its committed version had not, becomes a parse error; grammars known to reject valid code
// are trusted only for failures.
std::vector<ChangedSource> read_changed_sources(const fs::path& root, const std::vector<std::string>& paths,
                                                const ChangedFiles& changes,
                                                std::vector<ParseErrorEntry>& parse_errors);

// The file's code now with comments and strings blanked; empty when it is gone or unreadable.
std::string_view masked_code(const fs::path& root, ChangedSource& source);

// Whether the file's code still gives `name` a value though no definition of it parses: an alias such as
// `old_name = new_name`, or a name it imports and so passes on.
bool still_defines(const fs::path& root, ChangedSource& source, std::string_view name);

// Names its committed version defined and its working tree no longer does; empty unless it parsed.
std::set<std::string> removed_names(const ChangedSource& source);

// The removed names of all the sources, each with the first file in path order that removed it. Names
// under 4 bytes are left out: too common to tell anything.
RemovedSymbols removed_symbols(const std::vector<ChangedSource>& sources);

}  // namespace zarn::verify
