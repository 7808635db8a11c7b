#include "verify/doc_drift.hpp"

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/nodes.hpp"
#include "platform/fs.hpp"
#include "test_runner/test_files.hpp"

namespace zarn::verify {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::verify::doc_drift";
constexpr int64_t kNodesPerSymbol = 5;
constexpr std::string_view kMarkdownSuffixes[] = {".md", ".markdown"};
bool is_markdown_name(std::string_view name) {
  const std::string lower = text::ascii_to_lower(name);
  return std::any_of(std::begin(kMarkdownSuffixes), std::end(kMarkdownSuffixes),
                     [&lower](std::string_view suffix) { return lower.ends_with(suffix); });
}

// True when the index holds the name in a file other than the one it left.
bool exists_elsewhere(const db::GraphDb& db, const std::string& name, const std::string& changed_file) {
  try {
    const std::vector<db::Node> nodes = db::find_nodes_by_name(db, name, kNodesPerSymbol);
    return std::any_of(nodes.begin(), nodes.end(),
                       [&changed_file](const db::Node& node) { return node.file_path != changed_file; });
  } catch (const Error& e) {
    log::debug(kLogTarget, "docs drift keeps {}: {}", name, e.what());
    return false;
  }
}

// Folders from a stack, the last found first; links to folders are not followed.
class MarkdownWalk {
public:
  MarkdownWalk(const fs::path& root, const RemovedSymbols& symbols)
      : root_(root), build_(root), symbols_(symbols) {}

  std::vector<DocsDriftEntry> run() && {
    std::vector<std::string> stack = {""};
    while (!stack.empty() && read_ < kMaxDocFiles) {
      const std::string folder = std::move(stack.back());
      stack.pop_back();
      std::vector<platform::FolderEntry> entries;
      try {
        entries = platform::list_folder(folder.empty() ? root_ : root_ / folder);
      } catch (const Error&) {
        continue;
      }
      for (const platform::FolderEntry& entry : entries) {
        const std::string relative = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.type == platform::FileType::folder) {
          if (!is_skipped_folder(entry.name, relative, build_)) stack.push_back(relative);
        } else if (is_markdown_name(entry.name) && !scan_file(relative)) {
          break;
        }
      }
    }
    return std::move(found_);
  }

private:
  // False once the file limit is reached.
  bool scan_file(const std::string& relative) {
    if (read_ >= kMaxDocFiles) return false;
    const fs::path path = root_ / relative;
    const std::optional<platform::FileInfo> info = platform::file_info(path);
    if (!info || !info->is_regular() || info->size > kMaxDocBytes) return true;
    ++read_;
    std::optional<std::string> bytes;
    try {
      bytes = platform::read_file(path, kMaxDocBytes);
    } catch (const Error&) {
      return true;
    }
    if (!bytes || !text::is_valid_utf8(*bytes)) return true;
    std::vector<DocsDriftEntry> more = scan_markdown_for_removed_symbols(relative, *bytes, symbols_);
    found_.insert(found_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return true;
  }

  const fs::path& root_;
  const utils::BuildFolders build_;
  const RemovedSymbols& symbols_;
  size_t read_ = 0;
  std::vector<DocsDriftEntry> found_;
};

}  // namespace

std::vector<DocsDriftEntry> check_docs_drift(const fs::path& root, const db::GraphDb& db,
                                             const RemovedSymbols& removed) {
  RemovedSymbols left;
  for (const auto& [name, changed_file] : removed) {
    if (!exists_elsewhere(db, name, changed_file)) left.emplace(name, changed_file);
  }
  if (left.empty()) return {};
  return MarkdownWalk(root, left).run();
}

}  // namespace zarn::verify
