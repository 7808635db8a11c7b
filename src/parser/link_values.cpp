#include <array>

#include "base/json.hpp"
#include "base/text.hpp"
#include "parser/routes.hpp"

namespace zarn::parser {
namespace {

constexpr size_t kMaxLinks = 16;
constexpr size_t kMaxPathBytes = 512;
constexpr std::array<std::string_view, 11> kLinkKeys{"url",  "ref",  "src",    "uri",    "href",       "path",
                                                     "repo", "link", "target", "source", "target_repo"};

bool is_link_key(std::string_view key) {
  for (std::string_view k : kLinkKeys)
    if (text::equals_ignore_ascii_case(key, k)) return true;
  return false;
}

}  // namespace

bool looks_like_path(std::string_view s) {
  return s.find_first_of("/\\") != std::string_view::npos && s.find('\n') == std::string_view::npos &&
         s.size() < kMaxPathBytes && !s.starts_with(' ');
}

void collect_link_values(const Json& value, std::optional<std::string_view> key,
                         std::vector<std::string>& out) {
  if (out.size() >= kMaxLinks) return;
  if (value.is_string()) {
    const std::string_view s = text::trim(value.get_ref<const std::string&>());
    if (s.empty()) return;
    if (s.starts_with("http://") || s.starts_with("https://") ||
        (key && is_link_key(*key) && looks_like_path(s)))
      out.emplace_back(s);
  } else if (value.is_array()) {
    for (const Json& element : value) {
      collect_link_values(element, key, out);
      if (out.size() >= kMaxLinks) return;
    }
  } else if (value.is_object()) {
    for (const auto& [k, v] : value.items()) {
      collect_link_values(v, k, out);
      if (out.size() >= kMaxLinks) return;
    }
  }
}

}  // namespace zarn::parser
