#include "verify/path_rules.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.hpp"

namespace zarn::verify {
namespace {

constexpr std::array<std::string_view, 6> kTestFolders = {"test",  "tests",   "spec",
                                                          "specs", "testing", "__tests__"};
constexpr std::array<std::string_view, 4> kStrippedExtensions = {".ts", ".js", ".rs", ".py"};
constexpr std::array<std::string_view, 13> kSkippedFolders = {
    "env",      "dist",        "venv",        "Pods",         "build",         "vendor",          "target",
    "coverage", "__pycache__", "DerivedData", "node_modules", "site-packages", "bower_components"};
constexpr size_t kMinClassTestStem = 5;

std::string_view stem_to_first_dot(std::string_view name) {
  return name.substr(0, name.find('.'));
}

std::string_view last_piece(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool is_test_file_path(std::string_view path) {
  const std::string lower = text::ascii_to_lower(path);
  std::string_view rest(lower);
  const std::string_view name = last_piece(rest);
  rest.remove_suffix(name.size());
  while (!rest.empty()) {
    rest.remove_suffix(1);  // the slash
    const std::string_view folder = last_piece(rest);
    if (std::find(kTestFolders.begin(), kTestFolders.end(), folder) != kTestFolders.end()) return true;
    rest.remove_suffix(folder.size());
  }
  if (name.find(".test.") != std::string_view::npos || name.find(".spec.") != std::string_view::npos) {
    return true;
  }
  const std::string_view stem = stem_to_first_dot(name);
  if (stem.ends_with("_test") || stem.ends_with("_spec") || stem.starts_with("test_")) return true;
  if (name == "conftest.py") return true;
  const std::string_view cased = stem_to_first_dot(last_piece(path));
  return cased.size() >= kMinClassTestStem && (cased.ends_with("Test") || cased.ends_with("Tests"));
}

bool import_matches_file(std::string_view specifier, std::string_view changed_file) {
  for (std::string_view extension : kStrippedExtensions) {
    while (specifier.ends_with(extension)) specifier.remove_suffix(extension.size());
  }
  const std::string_view piece = last_piece(specifier);
  const std::string_view name = last_piece(changed_file);
  const size_t dot = name.rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 || name == ".." ? name : name.substr(0, dot);
  return !piece.empty() && piece == stem;
}

bool is_skipped_dir_name(std::string_view name) {
  if (name.empty()) return false;
  return name.front() == '.' ||
         std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) != kSkippedFolders.end();
}

}  // namespace zarn::verify
