#include "config/path_filters.hpp"

#include <string_view>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

namespace zarn::config {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::config";
constexpr std::string_view kAnyDepth = "**/";

constexpr std::string_view kSecretPatterns[] = {
    "**/.env",          "**/.env.*",       "**/secret",        "**/secret.*",      "**/secrets",
    "**/secrets.*",     "**/.secret*",     "**/.secrets*",     "**/*.secret",      "**/*.secrets",
    "**/credential",    "**/credential.*", "**/credentials",   "**/credentials.*", "**/.credential*",
    "**/.credentials*", "**/*.credential", "**/*.credentials", "**/password",      "**/password.*",
    "**/passwords",     "**/passwords.*",  "**/.password*",    "**/.passwords*",   "**/*.password",
    "**/*.passwords",   "**/id_rsa",       "**/id_dsa",        "**/id_ecdsa",      "**/id_ed25519",
    "**/*.pem",         "**/*.key",        "**/*.p12",         "**/*.pfx",         "**/secrets.yml",
    "**/secrets.yaml",  "**/secrets.json", "**/secrets.toml",
};

constexpr std::string_view kExemptPatterns[] = {
    "**/.env.example", "**/.env.sample",       "**/.env.template",
    "**/.env.test",    "**/secrets.example.*", "**/secrets.sample.*",
};

template <size_t N>
utils::GlobSet compile_all(const std::string_view (&patterns)[N]) {
  utils::GlobSet set;
  for (std::string_view pattern : patterns) set.add(utils::Glob::compile(pattern));
  return set;
}

}  // namespace

std::optional<utils::GlobSet> exclude_pattern_globset(const std::vector<std::string>& patterns) {
  utils::GlobSet set;
  for (const std::string& entry : patterns) {
    std::string_view pattern = entry;
    while (pattern.starts_with("./")) pattern.remove_prefix(2);
    try {
      set.add(utils::Glob::compile(pattern));
    } catch (const Error& e) {
      log::warn(kLogTarget, "Invalid exclude_patterns entry '{}': {}", entry, e.message());
      continue;
    }
    if (!pattern.starts_with(kAnyDepth))
      set.add(utils::Glob::compile(std::string(kAnyDepth) + std::string(pattern)));
  }
  if (set.empty()) return std::nullopt;
  return set;
}

std::optional<SecurityFilter> secret_path_globs(bool filter_secrets) {
  if (!filter_secrets) return std::nullopt;
  return SecurityFilter{compile_all(kSecretPatterns), compile_all(kExemptPatterns)};
}

bool SecurityFilter::is_excluded(const fs::path& relative) const {
  const std::string path = text::to_valid_utf8(relative.native());
  return secret_globs.matches(path) && !exempt_globs.matches(path);
}

}  // namespace zarn::config
