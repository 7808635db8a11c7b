#include "indexer/symbol_resolver/probe.hpp"

#include <system_error>

#include "indexer/symbol_resolver.hpp"

namespace zarn::indexer::symbol_resolver {
namespace detail {
namespace {

// Tried after the bare path, which alone must be a regular file.
constexpr std::string_view kModuleFileSuffixes[] = {".ts",        ".tsx",         ".js",       ".jsx",
                                                    ".py",        ".rs",          "/index.ts", "/index.js",
                                                    "/index.tsx", "/__init__.py", "/mod.rs",   "/lib.rs"};

FileKind stat_kind(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return FileKind::missing;
  if (fs::is_regular_file(status)) return FileKind::file;
  if (fs::is_directory(status)) return FileKind::directory;
  return FileKind::other;
}

}  // namespace

FileKind Probe::kind(const fs::path& path) const {
  if (!memo_) return stat_kind(path);
  {
    std::lock_guard lock(memo_->mutex);
    if (const auto it = memo_->kinds.find(path.native()); it != memo_->kinds.end()) return it->second;
  }
  const FileKind found = stat_kind(path);
  std::lock_guard lock(memo_->mutex);
  memo_->kinds.emplace(path.native(), found);
  return found;
}

std::optional<std::string> Probe::go_module(const fs::path& folder) const {
  if (!memo_) return go_module_path(folder / "go.mod");
  std::lock_guard lock(memo_->mutex);
  const auto found = memo_->go_modules.find(folder.native());
  if (found != memo_->go_modules.end()) return found->second;
  return memo_->go_modules.emplace(folder.native(), go_module_path(folder / "go.mod")).first->second;
}

std::optional<fs::path> probe_module_file(const Probe& probe, const fs::path& path) {
  if (probe.is_file(path)) return path;
  for (std::string_view suffix : kModuleFileSuffixes) {
    fs::path candidate = with_suffix(path, suffix);
    if (probe.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> parent_of(const fs::path& path) {
  if (path.empty() || !path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

}  // namespace detail

std::optional<fs::path> probe_module_file(const fs::path& path) {
  return detail::probe_module_file(detail::Probe(), path);
}

std::string replace_with_char(std::string_view text, std::string_view pattern, char c) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, pattern.size(), pattern) == 0) {
      out += c;
      i += pattern.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace zarn::indexer::symbol_resolver
