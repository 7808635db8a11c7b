#include "graph/query_engine/search/path_demotion.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "graph/query_engine/path_kinds.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMaxExternalPieceBytes = 16;

constexpr std::array<std::string_view, 14> kExternalFolders = {
    "vendor",   "vendored",  "third_party",  "thirdparty", "3rdparty", "dependencies", "deps",
    "external", "externals", "node_modules", "bundled",    "gtest",    "googletest",   "gbenchmark"};
constexpr std::array<std::string_view, 21> kLanguageCodes = {
    "zh",    "zh-cn", "zh-tw", "ja", "ja-jp", "ko", "fr", "fr-fr", "de", "de-de", "es",
    "es-es", "pt",    "pt-br", "ru", "it",    "tr", "pl", "uk",    "vi", "id"};
constexpr std::array<std::string_view, 5> kDiaryStems = {"news", "changes", "history", "whatsnew",
                                                         "changelog"};
constexpr std::array<std::string_view, 4> kPostFolders = {"blog", "posts", "releases", "changelogs"};
constexpr std::array<std::string_view, 5> kProseFolders = {"blog", "news", "posts", "releases", "changelogs"};
constexpr std::array<std::string_view, 5> kNoteFolders = {"note", "notes", "diary", "journal", "scratch"};
constexpr std::array<std::string_view, 3> kProseExtensions = {".md", ".rst", ".txt"};

template <size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& table) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

bool is_language_code(std::string_view piece) {
  return is_one_of(piece, kLanguageCodes);
}

bool names_translation(std::string_view file_name) {
  return std::any_of(kLanguageCodes.begin(), kLanguageCodes.end(), [&](std::string_view code) {
    return file_name.find(std::string("-").append(code).append(".")) != std::string_view::npos;
  });
}

std::string_view last_piece(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool is_external_code_path(std::string_view path) {
  for (std::string_view piece : text::split(path, '/')) {
    if (piece.size() >= kMaxExternalPieceBytes) continue;
    const std::string lowered = text::ascii_to_lower(piece);
    if (is_one_of(lowered, kExternalFolders)) return true;
  }
  return false;
}

bool is_diary_path(std::string_view stored_path, bool language_codes) {
  const std::string lowered = text::ascii_to_lower(stored_path);
  const std::vector<std::string_view> pieces = text::split(lowered, '/');
  const std::string_view file = pieces.back();
  const std::string_view stem = file.substr(0, file.find('.'));
  const auto some_piece = [&](auto&& test) { return std::any_of(pieces.begin(), pieces.end(), test); };

  if (language_codes && (some_piece(is_language_code) || names_translation(file))) return true;
  if (is_one_of(stem, kDiaryStems)) return true;
  if (file.starts_with("release_notes") || file.starts_with("release-notes")) return true;
  const bool prose = std::any_of(kProseExtensions.begin(), kProseExtensions.end(),
                                 [&](std::string_view ext) { return file.ends_with(ext); });
  const bool has_dot = file.find('.') != std::string_view::npos;
  if (has_dot && !prose) return some_piece([](std::string_view p) { return is_one_of(p, kPostFolders); });
  if (some_piece([](std::string_view p) { return is_one_of(p, kProseFolders); })) return true;
  if (std::any_of(pieces.begin(), pieces.end() - 1,
                  [](std::string_view p) { return is_one_of(p, kNoteFolders); })) {
    return true;
  }
  if (file.starts_with("diary")) return true;
  if (file.find("trial-log") != std::string_view::npos || file.find("trial_log") != std::string_view::npos)
    return true;
  if (has_dated_stem(file)) return true;
  return is_report_like_file_name(last_piece(stored_path));
}

bool is_translation_path(std::string_view path) {
  const std::string lowered = text::ascii_to_lower(path);
  const std::vector<std::string_view> pieces = text::split(lowered, '/');
  return std::any_of(pieces.begin(), pieces.end(), is_language_code) || names_translation(pieces.back());
}

}  // namespace zarn::graph::query_engine
