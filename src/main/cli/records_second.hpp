#pragma once
// The records of the commands verify to shard, one field per argument (see record.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarn::main {

namespace fs = std::filesystem;

struct Verify {
  static constexpr std::string_view kName = "verify";
  bool json = false;
  std::optional<fs::path> task_file;
  bool gate = false;
  bool run_tests = false;
};
struct Daemons {
  static constexpr std::string_view kName = "daemons";
  bool json = false;
};
struct SearchHook {
  static constexpr std::string_view kName = "search-hook";
};
struct SearchHint {
  static constexpr std::string_view kName = "search-hint";
};
struct ReadHint {
  static constexpr std::string_view kName = "read-hint";
  std::string protocol;
};
struct Cap {
  static constexpr std::string_view kName = "cap";
  uint64_t tokens = 0;
};
struct BashCap {
  static constexpr std::string_view kName = "bash-cap";
  std::string protocol;
};
struct EditHint {
  static constexpr std::string_view kName = "edit-hint";
};
struct Answer {
  static constexpr std::string_view kName = "answer";
  std::vector<std::string> symbols;  // at least one
  uint64_t callers = 0;
  std::vector<std::string> ext;
  std::string under;  // empty: no path prefix
  bool require_all = false;
};
struct Search {
  static constexpr std::string_view kName = "search";
  std::string query;
  bool substring = false;
  bool files_only = false;
  bool json = false;
  uint64_t limit = 0;
};
struct StopGate {
  static constexpr std::string_view kName = "stop-gate";
  std::optional<fs::path> workspace;
};
namespace shield {
struct Scan {
  static constexpr std::string_view kName = "scan";
  bool json = false;
};
}  // namespace shield
struct Shield {
  static constexpr std::string_view kName = "shield";
  using Scan = shield::Scan;  // defined outside for the reason given at `hooks`
  std::variant<Scan> command;
};
struct UsageReport {
  static constexpr std::string_view kName = "usage-report";
  int64_t days = 0;
  bool json = false;
};
struct Savings {
  static constexpr std::string_view kName = "savings";
  int64_t days = 0;
  std::optional<int64_t> since_ts;
  std::optional<std::string> label;
  bool export_report = false;  // `--export`; the word itself is taken by C++
};
struct BulkIndex {
  static constexpr std::string_view kName = "bulk-index";
  fs::path workspace;
  uint64_t concurrency = 0;
  bool force = false;
};
struct LspIndex {
  static constexpr std::string_view kName = "lsp-index";
  fs::path workspace;
  std::optional<std::string> repo;
  uint64_t max_files = 0;
};
struct Shard {
  static constexpr std::string_view kName = "shard";
  fs::path workspace;
  int64_t shard_id = 0;
  int64_t total_shards = 0;
  std::string bind;
  uint64_t max_open_dbs = 0;
};
namespace workspace {
struct Trust {
  static constexpr std::string_view kName = "trust";
  std::optional<std::string> alias;  // none: list the members outside the root
  bool all = false;
  bool revoke = false;
};
}  // namespace workspace
struct Workspace {
  static constexpr std::string_view kName = "workspace";
  using Trust = workspace::Trust;  // defined outside for the reason given at `hooks`
  std::variant<Trust> command;
};

}  // namespace zarn::main
