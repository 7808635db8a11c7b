#include "verify/importers.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "base/error.hpp"
#include "base/text.hpp"
#include "parser/language.hpp"
#include "parser/parse.hpp"
#include "platform/fs.hpp"
#include "test_runner/test_files.hpp"

namespace zarn::verify {
namespace {

// The walk for importers is bounded as the impacted-test walk is (kMaxFilesRead, kMaxReadBytes).
constexpr unsigned kMaxParseThreads = 8;

struct RemovedFrom {
  std::string_view stem;
  std::set<std::string> names;
};

bool names_removed(std::string_view text, const std::vector<RemovedFrom>& removed) {
  return std::any_of(removed.begin(), removed.end(), [&](const RemovedFrom& r) {
    return text.find(r.stem) != std::string_view::npos &&
           std::any_of(r.names.begin(), r.names.end(),
                       [&](const std::string& name) { return text.find(name) != std::string_view::npos; });
  });
}

// Whether an import in `bytes` may name one of the files of these stems: its last component is the stem,
// so the text holds it. Text that is not UTF-8 is decoded by the parser first, so it may hold anything.
bool may_import(std::string_view bytes, const std::vector<std::string_view>& stems) {
  if (!text::is_valid_utf8(bytes)) return true;
  return std::any_of(stems.begin(), stems.end(),
                     [&](std::string_view stem) { return bytes.find(stem) != std::string_view::npos; });
}

// The imports of each file that may import a file of these stems; none for the others and those that fail.
std::vector<std::optional<std::vector<parser::ImportRecord>>> parse_imports(
    const fs::path& root, const std::vector<std::string>& files, const std::vector<std::string_view>& stems) {
  std::vector<std::optional<std::vector<parser::ImportRecord>>> imports(files.size());
  std::atomic<size_t> next = 0;
  auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      try {
        const std::optional<std::string> bytes = platform::read_file(root / files[i]);
        if (bytes && may_import(*bytes, stems))
          imports[i] = parser::parse_source(*bytes, root / files[i], root).imports;
      } catch (const Error&) {
        // a dependent that cannot be read or parsed breaks no import
      }
    }
  };
  const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxParseThreads);
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, files.size()); ++t) pool.emplace_back(work);
    work();
  }
  return imports;
}

}  // namespace

std::string_view file_stem(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
}

std::vector<std::string> find_files_naming_removed(const fs::path& root,
                                                   const std::vector<ChangedSource>& sources,
                                                   const std::set<std::string>& exclude) {
  std::vector<RemovedFrom> removed;
  for (const ChangedSource& source : sources) {
    if (auto names = removed_names(source); !names.empty())
      removed.push_back({file_stem(source.path), names});
  }
  std::vector<std::string> found;
  if (removed.empty()) return found;
  std::vector<std::string> folders = {""};
  size_t read = 0;
  while (!folders.empty() && read < kMaxFilesRead) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    std::vector<platform::FolderEntry> entries;
    try {
      entries = platform::list_folder(folder.empty() ? root : root / folder);
    } catch (const Error&) {
      continue;
    }
    for (const platform::FolderEntry& entry : entries) {
      const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
      if (entry.type == platform::FileType::folder) {
        if (!is_skipped_dir_name(entry.name)) folders.push_back(path);
        continue;
      }
      if (entry.type != platform::FileType::regular || exclude.contains(path) ||
          !parser::detect_language(path)) {
        continue;
      }
      const auto info = platform::file_info(root / path, platform::Links::no_follow);
      if (!info || info->size > kMaxReadBytes) continue;
      if (++read > kMaxFilesRead) break;
      try {
        if (auto text = platform::read_file(root / path, kMaxReadBytes);
            text && names_removed(*text, removed)) {
          found.push_back(path);
        }
      } catch (const Error&) {
        // unreadable: not an importer we can check
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<BrokenImport> find_broken_imports(const fs::path& root,
                                              const std::vector<std::string>& candidates,
                                              std::vector<ChangedSource>& sources) {
  std::vector<ChangedSource*> parsed;
  for (ChangedSource& source : sources) {
    if (source.current_names) parsed.push_back(&source);
  }
  std::sort(parsed.begin(), parsed.end(), [](auto* a, auto* b) { return a->path < b->path; });
  std::vector<BrokenImport> broken;
  if (parsed.empty()) return broken;
  std::vector<std::string_view> stems;
  for (const ChangedSource* source : parsed) stems.push_back(file_stem(source->path));
  const auto imports = parse_imports(root, candidates, stems);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!imports[i]) continue;
    for (const parser::ImportRecord& import : *imports[i]) {
      for (ChangedSource* source : parsed) {
        if (!import_matches_file(import.module, source->path)) continue;
        for (const std::string& name : import.names) {
          if (source->current_names->contains(name) || !source->head_names.contains(name) ||
              still_names(root, *source, name)) {
            continue;
          }
          broken.push_back({candidates[i], import.line, name, source->path});
        }
      }
    }
  }
  return broken;
}

}  // namespace zarn::verify
