#include "test_runner/test_files.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.hpp"
#include "utils/read_file.hpp"

namespace zarn::verify {
namespace {

using namespace std::string_view_literals;

constexpr std::array kTestFolders = {"test"sv, "tests"sv, "spec"sv, "specs"sv, "testing"sv, "__tests__"sv};
constexpr std::array kTestNameInfixes = {".test."sv, ".spec."sv};
constexpr std::array kTestStemSuffixes = {"_test"sv, "_spec"sv};
constexpr std::string_view kTestStemPrefix = "test_";
constexpr std::string_view kPytestConftest = "conftest.py";
// A case-sensitive "FooTest" or "FooTests" needs a stem longer than "Test" itself.
constexpr size_t kMinClassStyleStem = 5;
constexpr std::array kClassStyleSuffixes = {"Test"sv, "Tests"sv};

struct MarkerRow {
  std::array<std::string_view, 3> endings;
  std::array<std::string_view, 5> markers;
};

constexpr std::array kMarkerRows = {
    MarkerRow{{".go"}, {"func Test", "func Benchmark", "func Fuzz"}},
    MarkerRow{{".py"}, {"def test_", "class Test"}},
    MarkerRow{{".rs"}, {"#[test]", "#[tokio::test]"}},
    MarkerRow{{".java", ".kt", ".kts"}, {"@Test"}},
    MarkerRow{{".rb"}, {"describe ", "it ", "def test_"}},
    MarkerRow{{".php"}, {"function test", "@test"}},
};
constexpr std::array kGenericMarkers = {"describe("sv, "it("sv, "test("sv, "test.each"sv, "it.each"sv};

constexpr std::array kSpecifierSuffixes = {".ts"sv, ".js"sv, ".rs"sv, ".py"sv};

constexpr std::array kSkippedFolders = {
    "env"sv,         "dist"sv,        "venv"sv,         "Pods"sv,          "vendor"sv,
    "__pycache__"sv, "DerivedData"sv, "node_modules"sv, "site-packages"sv, "bower_components"sv};

bool contains(auto const& table, std::string_view value) {
  return std::find(table.begin(), table.end(), value) != table.end();
}

std::string_view up_to_first_dot(std::string_view name) {
  return name.substr(0, name.find('.'));
}

std::string_view last_component(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == path.npos ? path : path.substr(slash + 1);
}

// The final component without its last extension; ".env" and ".." are their own stems.
std::string_view file_stem(std::string_view path) {
  std::string_view name = last_component(path);
  size_t dot = name.rfind('.');
  if (dot == name.npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

}  // namespace

bool is_test_file_path(std::string_view path) {
  std::string slashed = text::replace_all(path, "\\", "/");
  std::string lower = text::ascii_to_lower(slashed);
  std::vector<std::string_view> pieces = text::split(lower, '/');
  std::string_view name = pieces.back();
  pieces.pop_back();
  if (std::any_of(pieces.rbegin(), pieces.rend(),
                  [](std::string_view f) { return contains(kTestFolders, f); }))
    return true;
  if (std::any_of(kTestNameInfixes.begin(), kTestNameInfixes.end(),
                  [&](std::string_view infix) { return name.find(infix) != name.npos; }))
    return true;
  std::string_view stem = up_to_first_dot(name);
  if (stem.starts_with(kTestStemPrefix) ||
      std::any_of(kTestStemSuffixes.begin(), kTestStemSuffixes.end(),
                  [&](std::string_view suffix) { return stem.ends_with(suffix); }))
    return true;
  if (name == kPytestConftest) return true;
  std::string_view cased_stem = up_to_first_dot(last_component(slashed));
  return cased_stem.size() >= kMinClassStyleStem &&
         std::any_of(kClassStyleSuffixes.begin(), kClassStyleSuffixes.end(),
                     [&](std::string_view suffix) { return cased_stem.ends_with(suffix); });
}

bool has_test_markers(std::string_view text, std::string_view path) {
  std::string lower = text::ascii_to_lower(path);
  auto holds_any = [&](const auto& markers) {
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view m) { return !m.empty() && text.find(m) != text.npos; });
  };
  for (const MarkerRow& row : kMarkerRows) {
    bool selected = std::any_of(row.endings.begin(), row.endings.end(),
                                [&](std::string_view e) { return !e.empty() && lower.ends_with(e); });
    if (selected) return holds_any(row.markers);
  }
  return holds_any(kGenericMarkers);
}

bool read_file_under_root(const fs::path& root, std::string_view relative_path) {
  try {
    return has_test_markers(utils::read_utf8_file(root / relative_path), relative_path);
  } catch (const std::exception&) {
    return false;
  }
}

bool import_matches_file(std::string_view specifier, std::string_view changed_file) {
  for (std::string_view suffix : kSpecifierSuffixes) {
    while (specifier.ends_with(suffix)) specifier.remove_suffix(suffix.size());
  }
  std::string_view kept = last_component(specifier);
  return !kept.empty() && kept == file_stem(changed_file);
}

bool is_skipped_dir_name(std::string_view name) {
  return !name.empty() && (name.front() == '.' || contains(kSkippedFolders, name));
}

bool is_skipped_folder(std::string_view name, std::string_view relative, const utils::BuildFolders& build) {
  return is_skipped_dir_name(name) ||
         (utils::is_build_output_name(name) && build.skips(std::string(relative) + "/"));
}

}  // namespace zarn::verify
