#pragma once
// Documentation drift: Markdown code (fenced blocks and inline code spans) that still names a symbol the
// change removed or renamed. Prose outside code is not examined, and change logs and histories are exempt,
// since naming old symbols is their job. The completion check's docs phase calls `check_docs_drift`; a
// finding there is the mildest verdict. Pure but for reading files and the index; any thread may call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::verify {

namespace fs = std::filesystem;

// Removed symbol name (at least 4 bytes) to the repository-relative path of the changed file it left.
using RemovedSymbols = std::map<std::string, std::string, std::less<>>;

struct DocsDriftEntry {
  std::string file;   // the Markdown file, repository-relative, "/" separators
  uint32_t line = 0;  // from 1
  std::string symbol;
  std::string from_changed_file;

  bool operator==(const DocsDriftEntry&) const = default;
};

// At most this many Markdown files are read, none larger than `kMaxDocBytes`.
inline constexpr size_t kMaxDocFiles = 5000;
inline constexpr uint64_t kMaxDocBytes = 2'000'000;

// The docs phase. Symbols that the index still holds in another file than the one they left (moved, or
// defined twice; names compared without regard to case) are dropped first; a failed query keeps the
// symbol. With nothing left, no file is read. Findings in walk order, then line order. Never fails.
std::vector<DocsDriftEntry> check_docs_drift(const fs::path& root, const db::GraphDb& db,
                                             const RemovedSymbols& removed);

// One Markdown file's findings, by line, then by word or span, then by symbol; each symbol once a line.
// `relative_path` names the file in the findings and decides the change-log exemption.
std::vector<DocsDriftEntry> scan_markdown_for_removed_symbols(std::string_view relative_path,
                                                              std::string_view text,
                                                              const RemovedSymbols& removed);

// {"file", "line", "symbol", "from_changed_file"}.
OrderedJson to_json(const DocsDriftEntry& entry);

}  // namespace zarn::verify
