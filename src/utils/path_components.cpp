#include "utils/path_components.hpp"

#include <vector>

namespace zarn::utils {
namespace {

// The components that name something: the empty one that a trailing separator yields is dropped.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<fs::path> parent_of(const fs::path& path) {
  std::vector<fs::path> parts = components(path);
  if (parts.size() < 2) return std::nullopt;  // "/" or one name: nothing above it
  fs::path parent;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
  return parent;
}

bool same_components(const fs::path& a, const fs::path& b) {
  return components(a) == components(b);
}

bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  std::vector<fs::path> whole = components(path);
  std::vector<fs::path> head = components(prefix);
  if (head.size() > whole.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (whole[i] != head[i]) return false;
  }
  return true;
}

fs::path canonical_or_self(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? path : canonical;
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

}  // namespace zarn::utils
