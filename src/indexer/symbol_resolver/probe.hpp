#pragma once
// Internal to the resolver: what module resolution asks of the file system, and the memo that lets one
// resolver ask each question once. Probes follow links, and any failure reads as "not there". A `Probe`
// without a memo asks the file system every time. The memo is shared by the threads of one resolver.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/parse_result.hpp"

namespace zarn::indexer::symbol_resolver::detail {

namespace fs = std::filesystem;

enum class FileKind : uint8_t { missing, file, directory, other };

struct ProbeMemo {
  std::mutex mutex;
  std::unordered_map<std::string, FileKind> kinds;                         // by native path
  std::unordered_map<std::string, std::optional<fs::path>> modules;        // by module and importing folder
  std::unordered_map<std::string, std::optional<std::string>> go_modules;  // by native path of the folder
  std::unordered_map<std::string, std::vector<std::string>> exported_ids;  // by repository-relative file
  std::unordered_map<std::string, uint64_t> folder_reach;                  // by native path of the folder
  std::unordered_map<std::string, std::vector<parser::ImportRecord>>
      reexports;  // by repository-relative file
};

class Probe {
public:
  explicit Probe(ProbeMemo* memo = nullptr) : memo_(memo) {}

  FileKind kind(const fs::path& path) const;
  bool is_file(const fs::path& path) const { return kind(path) == FileKind::file; }
  bool is_directory(const fs::path& path) const { return kind(path) == FileKind::directory; }
  bool exists(const fs::path& path) const { return kind(path) != FileKind::missing; }

  // The module name that `<folder>/go.mod` declares, unquoted; nothing when it cannot be read or has none.
  std::optional<std::string> go_module(const fs::path& folder) const;

private:
  ProbeMemo* memo_;
};

// `probe_module_file` with the given probe.
std::optional<fs::path> probe_module_file(const Probe& probe, const fs::path& path);

// The folder above `path`; nothing for an empty path or a root, as there is none.
std::optional<fs::path> parent_of(const fs::path& path);

// `path` with its text extended: no separator is added.
inline fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  return fs::path(std::string(path.native()).append(suffix));
}

}  // namespace zarn::indexer::symbol_resolver::detail
