#include "verify/changed_files.hpp"

#include <algorithm>
#include <string_view>

#include "base/error.hpp"
#include "utils/git.hpp"
#include "verify/elapsed.hpp"

namespace zarn::verify {
namespace {

constexpr size_t kStatusWidth = 3;  // two status letters and a blank

// `git status -z` entries are "XY path", and a rename or copy is followed by one more entry: its old path.
void add_entries(std::string_view out, ChangedFiles& files) {
  size_t pos = 0;
  auto next = [&]() -> std::optional<std::string_view> {
    if (pos >= out.size()) return std::nullopt;
    size_t end = out.find('\0', pos);
    if (end == std::string_view::npos) end = out.size();
    std::string_view entry = out.substr(pos, end - pos);
    pos = end + 1;
    return entry;
  };
  while (auto entry = next()) {
    if (entry->size() <= kStatusWidth) continue;
    const char x = (*entry)[0];
    const char y = (*entry)[1];
    std::string path(entry->substr(kStatusWidth));
    if (x == 'R' || x == 'C') {
      if (auto old_path = next(); old_path && !old_path->empty() && x == 'R') {
        files.changed.emplace_back(*old_path);
        files.deleted.emplace(*old_path);
      }
    }
    if (x == 'D' || y == 'D') files.deleted.insert(path);
    if (x == '?' && y == '?') files.untracked.insert(path);
    files.changed.push_back(std::move(path));
  }
}

}  // namespace

std::optional<ChangedFiles> git_changed_files(const fs::path& root) {
  const Instant start = std::chrono::steady_clock::now();
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"status", "--porcelain", "-z", "--untracked-files=all"});
  command.cwd = root;
  platform::ProcessResult result;
  try {
    result = platform::run(command);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!result.success()) return std::nullopt;
  ChangedFiles files;
  add_entries(result.out, files);
  std::sort(files.changed.begin(), files.changed.end());
  files.changed.erase(std::unique(files.changed.begin(), files.changed.end()), files.changed.end());
  files.elapsed_ms = elapsed_ms(start);
  return files;
}

}  // namespace zarn::verify
