#pragma once
// The secret scan of a whole repository: what an agent that reads the code would be handed. Every source
// file's comments and string literals go through the shield's detector, and the findings come back per file
// with masked previews. It lives above the parser, which finds the literals, and the walker, which finds the
// files. Nothing outlives a call: configuration and files are read afresh. Any thread may call; a scan uses
// the processors this process may use.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "shield/finding.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::verify {

namespace fs = std::filesystem;

struct Finding {
  shield::FindingKind kind = shield::FindingKind::Email;
  uint64_t line = 0;  // of the first byte, from 1
  uint64_t start_byte = 0;
  uint64_t end_byte = 0;    // exclusive, in the decoded text
  bool in_comment = false;  // false: in a string literal
  std::string preview;      // the match under `shield::mask_text`
};

struct FileFindings {
  std::string file;  // below the scanned root, "/" separators
  std::vector<Finding> findings;
};

struct ShieldReport {
  std::vector<FileFindings> files;  // most findings first, equal counts in walk order
  uint64_t files_scanned = 0;       // read and decoded; unreadable files are not counted
  uint64_t total_findings = 0;
  uint64_t secrets = 0;
  uint64_t pii = 0;
  uint64_t in_comments = 0;
  std::map<std::string, uint64_t> by_kind;  // by report key ("credit-card"); only kinds that occur
};

// Files larger than this are not read when the repository's configuration cannot be loaded.
inline constexpr uint64_t kFallbackScanLimitBytes = 512 * 1024;

// Never fails: unreadable folders and files are passed over, and an unreadable configuration means the
// fallback limit. `max_file_size_kb = 0` means no limit. Folders named like build output or dependencies
// are skipped by their place below `root`, never by where `root` itself lies.
ShieldReport scan_workspace(const fs::path& root);

// The findings of one file's comments and string literals, `path` choosing the language: sorted by start
// and free of overlaps (the earlier, then the longer, wins). Empty for a language without a grammar or a
// text that does not parse. The high-entropy rule looks at string literals only.
std::vector<Finding> scan_file_literals(std::string_view path, std::string_view text);

// The scan's entry filter: false for a folder below the walk's root that holds a `.git` entry (a nested
// clone, worktree or submodule), which is then not entered. The root itself is always kept.
bool not_nested_checkout(const utils::WalkEntry& entry);

// Keys in the report's fixed order: "files_scanned", "total_findings", "secrets", "pii", "in_comments",
// "by_kind", "files"; each finding as "kind", "line", "start_byte", "end_byte", "in_comment", "preview".
OrderedJson to_json(const ShieldReport& report);

}  // namespace zarn::verify
