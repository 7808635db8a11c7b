// The depth-first walk over sorted listings, and the same decisions taken for a single path.

#include <algorithm>
#include <system_error>

#include "utils/path_components.hpp"
#include "utils/walker/ignore_stack.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kGitFolder = ".git";

// Links are followed only to a target inside the root.
std::optional<platform::FileInfo> entry_info(const fs::path& full, platform::FileType type,
                                             const fs::path& canonical_root) {
  if (type != platform::FileType::symlink) return platform::file_info(full, platform::Links::no_follow);
  std::error_code ec;
  fs::path target = fs::canonical(full, ec);
  if (ec || !starts_with_components(target, canonical_root)) return std::nullopt;
  return platform::file_info(target, platform::Links::no_follow);
}

std::string child_path(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  if (!folder.empty()) path.append(folder).push_back('/');
  path.append(name);
  return path;
}

class Walk {
public:
  Walk(const fs::path& root, const WalkOptions& options, const WalkVisitor& visit,
       const WalkErrorSink& on_error)
      : options_(options), visit_(visit), on_error_(on_error), ignores_(root, options, on_error) {}

  void folder(const fs::path& full, const std::string& path, size_t depth,
              const std::vector<platform::FolderEntry>& listing) {
    auto has_file = [&listing](std::string_view name) {
      auto found =
          std::lower_bound(listing.begin(), listing.end(), name,
                           [](const platform::FolderEntry& e, std::string_view n) { return e.name < n; });
      return found != listing.end() && found->name == name && found->type == platform::FileType::regular;
    };
    const size_t mark = ignores_.enter(full, path, has_file);
    for (const platform::FolderEntry& item : listing) {
      if (item.name == kGitFolder) continue;
      WalkEntry entry{child_path(path, item.name), full / item.name, item.type, depth + 1, std::nullopt};
      if (ignores_.ignored(entry.path, item.name, entry.is_folder())) continue;
      entry.info = entry_info(entry.full_path, entry.type, ignores_.canonical_root());
      if (options_.prune && options_.prune(entry)) continue;
      visit_(entry);
      if (entry.is_folder()) descend(entry);
    }
    ignores_.leave(mark);
  }

private:
  void descend(const WalkEntry& entry) {
    std::vector<platform::FolderEntry> listing;
    try {
      listing = platform::list_folder(entry.full_path);
    } catch (const Error& e) {
      on_error_(e);
      return;
    }
    folder(entry.full_path, entry.path, entry.depth, listing);
  }

  const WalkOptions& options_;
  const WalkVisitor& visit_;
  const WalkErrorSink& on_error_;
  IgnoreStack ignores_;
};

}  // namespace

void walk(const fs::path& root, const WalkOptions& options, const WalkVisitor& visit,
          const WalkErrorSink& on_error) {
  std::vector<platform::FolderEntry> listing = platform::list_folder(root);
  Walk(root, options, visit, on_error).folder(root, {}, 0, listing);
}

std::optional<WalkEntry> walk_entry(const fs::path& root, const fs::path& path, const WalkOptions& options) {
  const fs::path relative = path.is_absolute()
                                ? path.lexically_normal().lexically_relative(root.lexically_normal())
                                : path.lexically_normal();
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;

  const WalkErrorSink pass_over = [](const Error&) {};
  IgnoreStack ignores(root, options, pass_over);
  fs::path full = root;
  std::string below;
  size_t depth = 0;
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    ignores.enter(full, below, [&full](std::string_view name) {
      std::optional<platform::FileInfo> info = platform::file_info(full / name, platform::Links::no_follow);
      return info && info->is_regular();
    });
    const std::string name = part->string();
    std::optional<platform::FileInfo> own = platform::file_info(full / name, platform::Links::no_follow);
    if (name == kGitFolder || !own) return std::nullopt;
    WalkEntry entry{child_path(below, name), full / name, own->type, ++depth, std::nullopt};
    if (ignores.ignored(entry.path, name, entry.is_folder())) return std::nullopt;
    entry.info = entry_info(entry.full_path, entry.type, ignores.canonical_root());
    if (options.prune && options.prune(entry)) return std::nullopt;
    if (std::next(part) == relative.end()) return entry;
    if (!entry.is_folder()) return std::nullopt;  // a link or a file is never entered
    full = entry.full_path;
    below = entry.path;
  }
  return std::nullopt;
}

}  // namespace zarn::utils
