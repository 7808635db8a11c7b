#include "parser/relative_path.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zarn::parser {

std::string relative_path(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  bool under_root = !root.empty();
  for (auto r = root.begin(); under_root && r != root.end(); ++r) {
    if (r->empty()) continue;  // the empty last component of a root written with a trailing "/"
    under_root = p != path.end() && *p == *r;
    if (under_root) ++p;
  }
  std::filesystem::path rest;
  if (under_root) {
    for (; p != path.end(); ++p) rest /= *p;
  }
  std::string out = text::to_valid_utf8((under_root ? rest : path).native());
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace zarn::parser
