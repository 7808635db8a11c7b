#include "test_runner/runner/detect.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>

#include "base/text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace zarn::test_runner {
namespace {

constexpr std::string_view kJavaScriptExtensions[] = {"ts", "js", "tsx", "jsx", "mjs", "cjs"};
constexpr std::string_view kJvmExtensions[] = {"java", "kt", "kts"};
constexpr size_t kTellingLines = 3;
constexpr std::chrono::seconds kProbeTimeout{60};

bool is_file(const fs::path& path) {
  try {
    auto info = platform::file_info(path);
    return info && info->is_regular();
  } catch (const std::exception&) {
    return false;
  }
}

bool is_present(const fs::path& path) {
  try {
    return platform::file_info(path).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

bool is_within(const fs::path& folder, const fs::path& root) {
  auto rel = folder.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// A path argument that begins with "-" would be read as an option.
std::string path_argument(std::string path) {
  return path.starts_with('-') ? "./" + path : path;
}

// The nearest folder from the file up to the root that holds a package.json; else the root.
fs::path node_root(const fs::path& root, const fs::path& joined) {
  fs::path folder = is_file(joined) ? joined.parent_path() : joined;
  for (; is_within(folder, root); folder = folder.parent_path()) {
    if (is_present(folder / "package.json")) return folder;
    if (folder == root || folder == folder.parent_path()) break;
  }
  return root;
}

std::optional<std::string> node_tool(const fs::path& root, const fs::path& from, std::string_view name) {
  for (fs::path folder = from; is_within(folder, root) && folder != root; folder = folder.parent_path()) {
    if (fs::path bin = node_bin(folder, name); is_file(bin)) return bin.string();
    if (folder == folder.parent_path()) break;
  }
  if (fs::path bin = node_bin(root, name); is_file(bin)) return bin.string();
  return std::nullopt;
}

std::optional<RunSpec> javascript_runner(const fs::path& root, std::string_view file) {
  fs::path joined = root / file;
  fs::path node = node_root(root, joined);
  fs::path relative = joined.lexically_relative(node);
  std::string target = path_argument(relative.empty() ? std::string(file) : relative.string());
  if (auto jest = node_tool(root, node, "jest")) {
    return RunSpec{*jest, {target, "--ci", "--watchAll=false", "--colors=false"}, node};
  }
  if (auto vitest = node_tool(root, node, "vitest")) return RunSpec{*vitest, {"run", target}, node};
  return std::nullopt;
}

std::optional<RunSpec> jvm_runner(const fs::path& root, const std::string& stem) {
  std::optional<std::string> program;
  std::vector<std::string> args;
  if (is_present(root / "gradlew") || is_present(root / "build.gradle") ||
      is_present(root / "build.gradle.kts")) {
    program = is_file(root / "gradlew") ? std::optional((root / "gradlew").string()) : find_on_path("gradle");
    args = {"test", "--tests", "*" + stem};
  } else if (is_present(root / "mvnw") || is_present(root / "pom.xml")) {
    program = is_file(root / "mvnw") ? std::optional((root / "mvnw").string()) : find_on_path("mvn");
    args = {"-q", "test", "-Dtest=" + stem};
  }
  if (!program) return std::nullopt;
  return RunSpec{*program, std::move(args), root};
}

}  // namespace

std::optional<std::string> find_on_path(std::string_view name) {
  std::optional<std::string> path = platform::get_env("PATH");
  if (!path) return std::nullopt;
  for (std::string_view folder : text::split(*path, ':')) {
    if (folder.empty()) continue;
    fs::path candidate = fs::path(folder) / name;
    if (is_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

fs::path node_bin(const fs::path& folder, std::string_view name) {
  return folder / "node_modules" / ".bin" / name;
}

std::string telling_lines(std::string_view output) {
  std::vector<std::string> lines;
  for (std::string_view line : text::split(output, '\n')) {
    line = text::trim(line);
    if (!line.empty()) lines.emplace_back(line);
  }
  auto tells = [](const std::string& line) {
    return line.find("Error:") != std::string::npos || line.starts_with("E ");
  };
  std::vector<std::string> telling;
  for (const std::string& line : lines) {
    if (tells(line) && std::find(telling.begin(), telling.end(), line) == telling.end())
      telling.push_back(line);
  }
  if (telling.empty()) telling = lines;
  telling.erase(telling.begin(), telling.end() - std::min(telling.size(), kTellingLines));
  return text::join(telling, " | ");
}

PytestProbe probe_pytest(const std::string& python, const fs::path& root) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, fs::path>, PytestProbe> answers;
  std::lock_guard lock(mutex);
  auto [it, inserted] = answers.try_emplace({python, root});
  if (!inserted) return it->second;
  try {
    const platform::RunOptions captured{.timeout = kProbeTimeout};
    const platform::ProcessResult result =
        platform::run({.argv = {python, "-m", "pytest", "--version"}, .cwd = root}, captured);
    if (result.success()) {
      it->second.installed = true;
    } else if (result.err.find("No module named pytest") == std::string::npos) {
      it->second = {true, "pytest cannot start in this repository: " +
                              telling_lines(result.err.empty() ? result.out : result.err)};
    }
  } catch (const std::exception&) {
    // an interpreter that cannot start runs no tests
  }
  return it->second;
}

std::vector<std::string> cargo_test_args(std::string_view file, const std::string& stem) {
  if (file.find("tests/") != file.npos) return {"test", "--test", stem};
  return {"test", stem};
}

std::optional<RunSpec> detect_runner(const fs::path& given_root, std::string_view file) {
  fs::path root = given_root.lexically_normal();
  if (!root.has_filename() && root.has_parent_path()) root = root.parent_path();  // "/repo/" as "/repo"
  fs::path path(file);
  std::string extension = text::ascii_to_lower(path.extension().string());
  if (!extension.empty()) extension.erase(0, 1);
  std::string stem = path.stem().string();
  bool stem_usable = text::is_valid_utf8(stem) && !stem.starts_with('-');
  auto one_of = [&](const auto& table) {
    return std::find(std::begin(table), std::end(table), extension) != std::end(table);
  };
  auto on_path = [&](std::string_view name, std::vector<std::string> args) -> std::optional<RunSpec> {
    if (auto program = find_on_path(name)) return RunSpec{*program, std::move(args), root};
    return std::nullopt;
  };

  if (one_of(kJavaScriptExtensions)) return javascript_runner(root, file);
  if (extension == "py") {
    auto python = find_on_path("python3");
    if (!python) python = find_on_path("python");
    if (!python) return std::nullopt;
    const PytestProbe pytest = probe_pytest(*python, root);
    if (!pytest.installed) return std::nullopt;
    return RunSpec{
        *python, {"-m", "pytest", "-x", "-q", path_argument(std::string(file))}, root, pytest.error};
  }
  if (extension == "go") {
    std::string folder = path.parent_path().string();
    return on_path("go", {"test", folder.empty() ? "./" : "./" + folder});
  }
  if (extension == "rb") {
    if (!text::ascii_to_lower(file).ends_with("_spec.rb") || !is_present(root / "Gemfile"))
      return std::nullopt;
    return on_path("bundle", {"exec", "rspec", path_argument(std::string(file))});
  }
  if (extension == "php" && is_file(root / "vendor" / "bin" / "phpunit")) {
    return RunSpec{(root / "vendor" / "bin" / "phpunit").string(), {path_argument(std::string(file))}, root};
  }
  if (!stem_usable) return std::nullopt;
  if (extension == "rs") return on_path("cargo", cargo_test_args(file, stem));
  if (one_of(kJvmExtensions)) return jvm_runner(root, stem);
  if (extension == "cs") return on_path("dotnet", {"test", "--filter", "FullyQualifiedName~" + stem});
  return std::nullopt;
}

}  // namespace zarn::test_runner
