#include "lsp/uri.hpp"

#include "base/text.hpp"
#include "utils/path_components.hpp"

namespace zarn::lsp {
namespace {

constexpr std::string_view kScheme = "file://";
constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_kept(unsigned char c) {
  return text::is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int high = hex_value(s[i + 1]);
      const int low = hex_value(s[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// A Windows drive ("C:") keeps its colon unencoded, as servers write it.
bool starts_with_drive(std::string_view s) {
  return s.size() >= 2 && text::is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

}  // namespace

std::string path_to_uri(const fs::path& path) {
  const std::string& text = path.native();
  std::string uri(kScheme);
  size_t start = 0;
  if (!text.starts_with('/')) {
    uri.push_back('/');
    if (starts_with_drive(text)) {
      uri.append(text, 0, 2);
      start = 2;
    }
  }
  for (size_t i = start; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_kept(c)) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  return uri;
}

std::string uri_to_relative_path(std::string_view uri, const fs::path& root) {
  if (uri.starts_with(kScheme)) uri.remove_prefix(kScheme.size());
  const std::string decoded = percent_decode(uri);
  const fs::path path(decoded);
  if (!root.empty() && utils::starts_with_components(path, root)) {
    return path.lexically_relative(root).generic_string();
  }
  std::string_view rest = decoded;
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return std::string(rest);
}

std::optional<std::pair<std::string_view, std::string_view>> split_receiver(std::string_view name) {
  if (!name.starts_with('(')) return std::nullopt;
  const size_t close = name.find(')');
  if (close == std::string_view::npos || close + 2 > name.size() || name[close + 1] != '.')
    return std::nullopt;
  std::string_view type = text::trim(name.substr(1, close - 1));
  while (type.starts_with('*')) type.remove_prefix(1);
  type = type.substr(0, type.find('['));
  if (type.empty()) return std::nullopt;
  return std::pair{type, name.substr(close + 2)};
}

std::string_view short_name(std::string_view name) {
  if (const auto receiver = split_receiver(name)) name = receiver->second;
  name = name.substr(0, name.find('('));
  name = name.substr(0, name.find(" :"));
  if (const size_t cut = name.find_last_of(".:"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return text::trim(name);
}

std::string make_fqn(std::string_view path, const std::vector<std::string>& container,
                     std::string_view name) {
  std::vector<std::string> parts{text::replace_all(path, "\\", "/")};
  for (const std::string& element : container) {
    const std::string_view trimmed = text::trim(element);
    if (!trimmed.empty()) parts.emplace_back(trimmed);
  }
  if (const auto receiver = split_receiver(name)) parts.emplace_back(receiver->first);
  parts.emplace_back(short_name(name));
  return text::join(parts, "::");
}

}  // namespace zarn::lsp
