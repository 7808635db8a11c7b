#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "base/json.hpp"
#include "base/text.hpp"
#include "prose_compress/detect.hpp"
#include "prose_compress/detect/sniff.hpp"

namespace zarn::prose_compress::detect {
namespace {

constexpr std::array<std::string_view, 4> kProseExtensions = {"md", "markdown", "txt", "rst"};
constexpr std::array<std::string_view, 8> kConfigExtensions = {"json", "yaml", "yml", "toml",
                                                               "lock", "ini",  "cfg", "env"};
constexpr std::array<std::string_view, 28> kCodeExtensions = {
    "py", "js",   "ts",    "tsx", "jsx", "css",        "scss",     "html", "xml", "sql",
    "sh", "bash", "zsh",   "go",  "rs",  "java",       "c",        "cpp",  "h",   "hpp",
    "rb", "php",  "swift", "kt",  "lua", "dockerfile", "makefile", "csv"};

constexpr size_t kJsonSniffBytes = 10000;

bool listed(std::span<const std::string_view> list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}

// The text after the last "." of the last component; none for "name", ".env" or "..".
std::optional<std::string> extension_of(const std::filesystem::path& path) {
  std::string_view full = path.native();
  while (full.size() > 1 && full.ends_with('/')) full.remove_suffix(1);
  std::string_view name = full.substr(full.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (name == ".." || dot == name.npos || dot == 0) return std::nullopt;
  std::string_view extension = name.substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  return text::ascii_to_lower(extension);
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = std::move(content).str();
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

ContentKind sniff(std::string_view content) {
  if (text::trim(content).empty()) return ContentKind::Unknown;
  const auto head = text::truncate_bytes(content, kJsonSniffBytes);
  if (json::try_parse(head, {.reject_duplicate_keys = false})) return ContentKind::Config;
  if (looks_like_key_values(content)) return ContentKind::Config;
  std::optional<bool> code = looks_like_code(content);
  if (!code) return ContentKind::Unknown;
  return *code ? ContentKind::Code : ContentKind::NaturalLanguage;
}

}  // namespace

ContentKind is_prose_file(const std::filesystem::path& path) {
  if (std::optional<std::string> extension = extension_of(path)) {
    if (listed(kProseExtensions, *extension)) return ContentKind::NaturalLanguage;
    if (listed(kConfigExtensions, *extension)) return ContentKind::Config;
    if (listed(kCodeExtensions, *extension)) return ContentKind::Code;
    return ContentKind::Unknown;
  }
  std::optional<std::string> content = read_text(path);
  return content ? sniff(*content) : ContentKind::Unknown;
}

}  // namespace zarn::prose_compress::detect
