// The manifest's notes: an index written by another version, and languages whose call graph is empty.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "base/error.hpp"
#include "base/json.hpp"
#include "indexer/manifest.hpp"
#include "indexer/zarn_files.hpp"
#include "mcp/pipeline/notes.hpp"
#include "mcp/pipeline/notes_read.hpp"
#include "mcp/pipeline/notes_texts.hpp"
#include "platform/fs.hpp"

namespace zarn::mcp::pipeline {
namespace {

using indexer::incremental::kManifestFile;

constexpr std::array<std::string_view, 23> kParenCallLanguages = {
    "c",      "r",      "go",     "php",    "lua",    "zig",        "cpp",       "rust",
    "java",   "ruby",   "dart",   "scala",  "swift",  "ocaml",      "julia",     "python",
    "csharp", "kotlin", "elixir", "fsharp", "groovy", "typescript", "javascript"};
constexpr std::array<std::string_view, 5> kUnparenCallLanguages = {"bash", "objc", "haskell", "clojure",
                                                                   "powershell"};
constexpr int kParenCalls = 0;
constexpr int kOtherCalls = 1;
constexpr int kUnparenCalls = 2;

// Too small a language, or too small a share, is no gap worth a note.
constexpr int64_t kMinGapNodes = 20;
constexpr uint32_t kMinGapPercent = 20;

// An integer member that fits a signed 64-bit number.
std::optional<int64_t> int64_member(const Json& object, std::string_view key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned() &&
      found->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  return found->get<int64_t>();
}

std::optional<int64_t> language_nodes(const Json& counts) {
  return counts.is_object() ? int64_member(counts, "nodes") : std::nullopt;
}

uint32_t whole_percent(int64_t nodes, int64_t total) {
  const double percent = std::round(static_cast<double>(nodes) / static_cast<double>(total) * 100.0);
  return static_cast<uint32_t>(
      std::clamp(percent, 0.0, static_cast<double>(std::numeric_limits<uint32_t>::max())));
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> version_mismatch(const Json& manifest) {
  auto version = manifest.find("zarn_version");
  if (version == manifest.end() || !version->is_string()) return std::nullopt;
  if (*version == indexer::incremental::kZarnVersion) return std::nullopt;
  return version->get<std::string>();
}

std::vector<LanguageCallGap> language_gaps(const Json& manifest) {
  auto languages = manifest.find("languages");
  if (languages == manifest.end() || !languages->is_object()) return {};
  int64_t total = 0;
  for (const Json& counts : *languages) {
    // Saturates rather than overflows on absurd counts.
    if (auto nodes = language_nodes(counts); nodes && __builtin_add_overflow(total, *nodes, &total)) {
      total = *nodes > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
  }
  if (total == 0) return {};
  std::vector<LanguageCallGap> gaps;
  for (const auto& [language, counts] : languages->items()) {
    const std::optional<int64_t> nodes = language_nodes(counts);
    if (!nodes) continue;
    const uint32_t percent = whole_percent(*nodes, total);
    if (auto calls = int64_member(counts, "calls"); calls && *calls != 0) continue;
    if (*nodes < kMinGapNodes || percent < kMinGapPercent) continue;
    gaps.push_back({language, *nodes, percent, call_syntax_class(language) == kUnparenCalls});
  }
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const LanguageCallGap& a, const LanguageCallGap& b) { return a.nodes > b.nodes; });
  return gaps;
}

// What the notes take from a manifest.
struct ManifestNotes {
  std::optional<std::string> version_mismatch;
  std::vector<LanguageCallGap> gaps;
};

std::shared_ptr<const ManifestNotes> read_notes(const fs::path& root) {
  auto notes = std::make_shared<ManifestNotes>();
  if (std::optional<Json> manifest = read_zarn_object(root, kManifestFile)) {
    notes->version_mismatch = version_mismatch(*manifest);
    notes->gaps = language_gaps(*manifest);
  }
  return notes;
}

// A large tree's manifest is half a megabyte of file hashes, and every pipeline run asks for its notes: they
// are kept for each root with the identity of the file they were read from. The indexer writes the manifest
// by renaming a new file over it, which always gives the path another inode.
class NotesCache {
public:
  std::shared_ptr<const ManifestNotes> notes(const fs::path& root) {
    const fs::path file = root / indexer::incremental::kZarnFolder / kManifestFile;
    std::optional<platform::FileInfo> info;
    try {
      info = platform::file_info(file);
    } catch (const Error&) {
    }
    // Absent, or no regular file: nothing worth keeping, and the reader says what it is.
    if (!info || !info->is_regular()) return read_notes(root);
    {
      std::lock_guard lock(mutex_);
      if (auto found = entries_.find(file); found != entries_.end() && found->second.identity == *info)
        return found->second.notes;
    }
    // Read after the identity was taken: a file replaced in between is kept under the old identity, so the
    // next call reads it again.
    std::shared_ptr<const ManifestNotes> notes = read_notes(root);
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxRoots && !entries_.contains(file)) entries_.clear();
    entries_.insert_or_assign(file, Entry{*info, notes});
    return notes;
  }

private:
  // A process serves a few repositories; one that reads many (a test run) starts over past this.
  static constexpr size_t kMaxRoots = 64;
  struct Entry {
    platform::FileInfo identity;  // of the file the notes were read from
    std::shared_ptr<const ManifestNotes> notes;
  };
  std::mutex mutex_;
  std::map<fs::path, Entry> entries_;
};

std::shared_ptr<const ManifestNotes> manifest_notes(const fs::path& root) {
  static NotesCache cache;
  return cache.notes(root);
}

}  // namespace

std::optional<std::string> manifest_version_mismatch(const fs::path& root) {
  return manifest_notes(root)->version_mismatch;
}

std::vector<LanguageCallGap> manifest_language_counts(const fs::path& root) {
  return manifest_notes(root)->gaps;
}

int call_syntax_class(std::string_view language) {
  if (listed(kParenCallLanguages, language)) return kParenCalls;
  if (listed(kUnparenCallLanguages, language)) return kUnparenCalls;
  return kOtherCalls;
}

std::string render_call_graph_gaps(const std::vector<LanguageCallGap>& gaps) {
  std::string out;
  for (const LanguageCallGap& gap : gaps) {
    out += gap.no_paren_calls
               ? fmt::format(kNoParenCallsNote, gap.percent, gap.language, gap.nodes)
               : fmt::format(kEmptyCallGraphNote, gap.percent, gap.language, gap.nodes, gap.language);
  }
  return out;
}

}  // namespace zarn::mcp::pipeline
