#include "utils/walker/ignore_stack.hpp"

#include "platform/fs.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/walker/git_sources.hpp"

namespace zarn::utils {
namespace {

constexpr size_t kMaxIgnoreFileBytes = 16 * 1024 * 1024;
constexpr std::string_view kGitignore = ".gitignore";

bool is_plain_file(const fs::path& path) {
  std::optional<platform::FileInfo> info = platform::file_info(path, platform::Links::no_follow);
  return info && info->is_regular();
}

// The folders from `top` down to the parent of `root`, `top` first.
std::vector<fs::path> folders_between(const fs::path& top, const fs::path& root) {
  std::vector<fs::path> folders;
  for (std::optional<fs::path> folder = parent_of(root); folder && starts_with_components(*folder, top);
       folder = parent_of(*folder)) {
    folders.insert(folders.begin(), *folder);
  }
  return folders;
}

std::string lead_below(const fs::path& folder, const fs::path& root) {
  std::string lead = root.lexically_relative(folder).generic_string();
  return lead.empty() || lead == "." ? std::string() : lead + "/";
}

}  // namespace

IgnoreStack::IgnoreStack(const fs::path& root, const WalkOptions& options, const WalkErrorSink& on_error)
    : options_(options), on_error_(on_error), canonical_root_(canonical_or_self(root)) {
  highest_rank_ = static_cast<uint8_t>(kGitignoreRank + options.ignore_files.size());
  std::optional<fs::path> top = options.git_ignores ? find_repo_root(canonical_root_) : std::nullopt;
  in_work_tree_ = top.has_value();
  fs::path above = top ? *top : canonical_root_.root_path();
  if (top) {
    std::string lead = lead_below(*top, canonical_root_);
    if (std::optional<fs::path> excludes = git_excludes_file(*top))
      read(*excludes, kExcludesFileRank, lead, 0);
    if (std::optional<fs::path> common = git_common_dir(*top)) {
      read(*common / "info" / "exclude", kInfoExcludeRank, lead, 0);
    }
  }
  for (const fs::path& folder : folders_between(above, canonical_root_)) {
    for (const auto& [name, rank] : folder_files()) {
      fs::path file = folder / std::string(name);
      if (is_plain_file(file)) read(file, rank, lead_below(folder, canonical_root_), 0);
    }
  }
}

std::vector<std::pair<std::string_view, uint8_t>> IgnoreStack::folder_files() const {
  std::vector<std::pair<std::string_view, uint8_t>> names;
  if (in_work_tree_) names.emplace_back(kGitignore, kGitignoreRank);
  for (size_t i = 0; i < options_.ignore_files.size(); ++i) {
    names.emplace_back(options_.ignore_files[i], static_cast<uint8_t>(kFirstCustomRank + i));
  }
  return names;
}

void IgnoreStack::read(const fs::path& file, uint8_t rank, std::string lead, size_t strip) {
  try {
    std::optional<platform::FileInfo> info = platform::file_info(file);
    if (!info || !info->is_regular()) return;  // never open a pipe or a device
    std::optional<std::string> text = platform::read_file(file, kMaxIgnoreFileBytes);
    if (!text) return;
    IgnoreRules rules = IgnoreRules::parse(*text);
    if (!rules.empty()) sources_.push_back({std::move(rules), rank, std::move(lead), strip});
  } catch (const Error& e) {
    on_error_(Error::format("cannot read the ignore file {}: {}", file.string(), e.what()));
  }
}

size_t IgnoreStack::enter(const fs::path& folder, std::string_view path, const HasFile& has_file) {
  const size_t mark = sources_.size();
  const size_t strip = path.empty() ? 0 : path.size() + 1;
  for (const auto& [name, rank] : folder_files()) {
    if (has_file(name)) read(folder / std::string(name), rank, {}, strip);
  }
  return mark;
}

bool IgnoreStack::ignored(std::string_view path, std::string_view name, bool is_folder) const {
  std::string joined;
  for (int rank = highest_rank_; rank >= 0; --rank) {
    for (auto source = sources_.rbegin(); source != sources_.rend(); ++source) {
      if (source->rank != rank) continue;
      std::string_view relative = path.substr(source->strip);
      if (!source->lead.empty()) relative = joined = source->lead + std::string(path);
      if (std::optional<bool> verdict = source->rules.decide(relative, name, is_folder)) return *verdict;
    }
  }
  return false;
}

}  // namespace zarn::utils
