#include "config/delivery_filter.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "config/repo_config.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {
namespace {

constexpr utils::GlobOptions kRuleGlob{
    .literal_separator = true, .backslash_escape = true, .unclosed_class_is_literal = true};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDefaultRuleFiles[] = {".distignore", ".npmignore"};

// One line in the gitignore format; none for comments and blank lines.
std::optional<DeliveryRule> parse_rule(std::string_view line) {
  if (line.starts_with("#")) return std::nullopt;
  if (!line.ends_with("\\ ")) line = text::trim_end(line);
  if (line.empty()) return std::nullopt;
  std::string rule;
  bool negated = false;
  bool anchored = false;
  if (line.starts_with("\\!") || line.starts_with("\\#")) {
    line.remove_prefix(1);
  } else {
    if (line.starts_with("!")) negated = true, line.remove_prefix(1);
    if (line.starts_with("/")) anchored = true, line.remove_prefix(1);
  }
  rule = line;
  bool directory_only = false;
  if (rule.ends_with("/")) {
    directory_only = true;
    rule.pop_back();
    if (rule.ends_with("\\")) rule.pop_back();
  }
  if (!anchored && rule.find('/') == std::string::npos && rule != "**") rule = "**/" + rule;
  if (rule.ends_with("/**")) rule += "/*";  // below the folder, not the folder itself
  return DeliveryRule{utils::Glob::compile(rule, kRuleGlob), negated, directory_only};
}

// The last rule that matches decides; directory-only rules count only for folders.
std::optional<DeliveryMatch> decide(const std::vector<DeliveryRule>& rules, std::string_view path,
                                    bool is_folder) {
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    if (it->directory_only && !is_folder) continue;
    if (it->glob.matches(path)) return it->negated ? DeliveryMatch::kept : DeliveryMatch::excluded;
  }
  return std::nullopt;
}

bool package_lists_files(const fs::path& root) {
  try {
    std::optional<Json> package =
        json::try_parse(utils::read_utf8_file(root / "package.json"), {.reject_duplicate_keys = false});
    if (!package || !package->is_object()) return false;
    auto files = package->find("files");
    return files != package->end() && files->is_array() && !files->empty();
  } catch (const Error&) {
    return false;
  }
}

std::vector<std::string> candidates(const fs::path& root) {
  std::optional<std::string> configured;
  try {
    configured = load_repo_config(root).delivery_ignore;
  } catch (const Error&) {
  }
  if (configured && !text::trim(*configured).empty()) return {std::string(text::trim(*configured))};
  std::vector<std::string> names{std::string(kDefaultRuleFiles[0])};
  if (!package_lists_files(root)) names.emplace_back(kDefaultRuleFiles[1]);
  return names;
}

}  // namespace

std::vector<DeliveryRule> parse_delivery_rules(std::string_view text_in) {
  if (!text::is_valid_utf8(text_in)) throw Error("stream did not contain valid UTF-8");
  while (text_in.starts_with(kByteOrderMark)) text_in.remove_prefix(kByteOrderMark.size());
  std::vector<DeliveryRule> rules;
  for (std::string_view line : text::split(text_in, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::optional<DeliveryRule> rule = parse_rule(line)) rules.push_back(std::move(*rule));
  }
  return rules;
}

std::optional<DeliveryFilter> load_delivery_ignore_rules(const std::optional<fs::path>& root) {
  if (!root) return std::nullopt;
  std::string root_text = root->native();
  if (std::string_view(root_text).starts_with("./")) root_text.erase(0, 2);
  for (const std::string& name : candidates(*root)) {
    const fs::path file = *root / name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    try {
      return DeliveryFilter{name, root_text, parse_delivery_rules(utils::read_file(file))};
    } catch (const Error&) {
      continue;
    }
  }
  return std::nullopt;
}

DeliveryMatch DeliveryFilter::classify(std::string_view path) const {
  if (rules.empty()) return DeliveryMatch::no_rule;
  if (path.starts_with("./")) path.remove_prefix(2);
  if (root != "." && path.find('/') != std::string_view::npos && path.starts_with(root) &&
      path.substr(root.size()).starts_with("/"))
    path.remove_prefix(root.size() + 1);
  if (std::optional<DeliveryMatch> match = decide(rules, path, false)) return *match;
  for (size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    if (std::optional<DeliveryMatch> match = decide(rules, path.substr(0, slash), true)) return *match;
  }
  return DeliveryMatch::no_rule;
}

}  // namespace zarn::config
