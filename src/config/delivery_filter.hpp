#pragma once
// Which files of a repository ship with its published package: the rule file named by `delivery_ignore`,
// else `.distignore`, else `.npmignore` (unless `package.json` lists its `files`), read in the gitignore
// format. Built anew for each use; immutable afterwards, so any thread may ask it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/glob.hpp"

namespace zarn::config {

namespace fs = std::filesystem;

enum class DeliveryMatch { excluded, kept, no_rule };

struct DeliveryRule {
  utils::Glob glob;
  bool negated = false;         // "!": keeps what earlier rules exclude
  bool directory_only = false;  // a trailing "/": matches folders only
};

struct DeliveryFilter {
  std::string source;  // the rule file's name as chosen, not its path
  std::string root;    // the repository root, without a leading "./"
  std::vector<DeliveryRule> rules;

  // `path` is relative to the root with "/" separators. The path itself is tried as a file first, then its
  // folders, nearest first; within one test the last matching rule decides.
  DeliveryMatch classify(std::string_view path) const;
};

// Throws `Error` when the text is not UTF-8 or a rule does not compile.
std::vector<DeliveryRule> parse_delivery_rules(std::string_view text);

// None without a root or a usable rule file. Never fails; logs only what loading the settings logs.
std::optional<DeliveryFilter> load_delivery_ignore_rules(const std::optional<fs::path>& root);

}  // namespace zarn::config
