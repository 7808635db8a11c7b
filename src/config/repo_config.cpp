#include "config/repo_config.hpp"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/internal/toml_values.hpp"
#include "config/legacy_config.hpp"
#include "config/parent_ref.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {
namespace {

using namespace internal;

constexpr std::string_view kLogTarget = "zarn_core_lib::config";
constexpr uint64_t kKibibyte = 1024;

struct Field {
  std::string_view key;
  void (*read)(ZarnConfig&, const toml::node&, std::string_view);
};

// In the order in which the unknown-key warning lists them.
constexpr Field kFields[] = {
    {"workspace_root", [](ZarnConfig& c, const toml::node& n,
                          std::string_view k) { c.workspace_root = text_value(n, k, true); }},
    {"max_file_size_kb",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.max_file_size_kb = u64_value(n, k); }},
    {"debounce_single_ms",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.debounce_single_ms = u64_value(n, k); }},
    {"debounce_batch_ms",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.debounce_batch_ms = u64_value(n, k); }},
    {"batch_threshold",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.batch_threshold = u64_value(n, k); }},
    {"max_context_tokens",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.max_context_tokens = u64_value(n, k); }},
    {"log_level",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.log_level = text_value(n, k, true); }},
    {"priority_paths", [](ZarnConfig& c, const toml::node& n,
                          std::string_view k) { c.priority_paths = text_list_value(n, k); }},
    {"depriority_paths", [](ZarnConfig& c, const toml::node& n,
                            std::string_view k) { c.depriority_paths = text_list_value(n, k); }},
    {"output_mode",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.output_mode = text_value(n, k, true); }},
    {"filter_secrets",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.filter_secrets = bool_value(n, k); }},
    {"exclude_patterns", [](ZarnConfig& c, const toml::node& n,
                            std::string_view k) { c.exclude_patterns = text_list_value(n, k); }},
    {"holdback_pct",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.holdback_pct = u8_value(n, k); }},
    {"ambient_seed",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.ambient_seed = bool_value(n, k); }},
    {"scope_gate",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.scope_gate = text_value(n, k, true); }},
    {"tests_gate",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.tests_gate = text_value(n, k, true); }},
    {"ambient_decay_after",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.ambient_decay_after = u8_value(n, k); }},
    {"stage_manifest",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.stage_manifest = bool_value(n, k); }},
    {"delivery_ignore", [](ZarnConfig& c, const toml::node& n,
                           std::string_view k) { c.delivery_ignore = text_value(n, k, true); }},
    {"query_stemming",
     [](ZarnConfig& c, const toml::node& n, std::string_view k) { c.query_stemming = bool_value(n, k); }},
};

const Field* find_field(std::string_view key) {
  for (const Field& field : kFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

std::string known_keys() {
  std::string out;
  for (const Field& field : kFields) {
    if (!out.empty()) out += ", ";
    out += field.key;
  }
  return out;
}

// Keys absent from the table keep their defaults; unknown keys are skipped.
ZarnConfig deserialize_zarn_config(const toml::table& table) {
  ZarnConfig config;
  for (const auto& [key, value] : table) {
    if (const Field* field = find_field(key.str())) field->read(config, value, key.str());
  }
  return config;
}

std::vector<std::string> keys_of(const toml::table& table) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : table) keys.emplace_back(key.str());
  return keys;
}

// The own file's table; empty, with a warning, when the text is not TOML. A failed read throws.
toml::table read_own_table(const fs::path& own_path) {
  std::string text = utils::read_utf8_file(own_path);
  try {
    toml::table table = parse_toml(text, own_path);
    for (const auto& [key, value] : table) {  // a table iterates in byte order of its keys
      if (!find_field(key.str()))
        log::warn(kLogTarget, "Unknown key '{}' in {} — ignored. Known keys: {}", key.str(),
                  own_path.native(), known_keys());
    }
    return table;
  } catch (const Error& e) {
    log::warn(kLogTarget, "{} is not valid TOML ({}) — ignoring every setting in it until it is fixed",
              own_path.native(), e.message());
    return {};
  }
}

std::optional<toml::table> parent_table(const fs::path& root, fs::path& parent_path) {
  std::optional<fs::path> parent_root = read_parent_ref(root);
  if (!parent_root) return std::nullopt;
  parent_path = *parent_root / ".zarn" / "zarn.toml";
  return read_toml_table(parent_path);
}

// The own table with the parent's keys that it lacks.
toml::table merge_parent(const fs::path& root, toml::table own) {
  fs::path parent_path;
  std::optional<toml::table> parent = parent_table(root, parent_path);
  if (!parent) return own;
  std::vector<std::string> added;
  for (const auto& [key, value] : *parent) {
    if (key.str() == "workspace_root" || own.contains(key.str())) continue;
    own.insert(key, value);
    added.push_back(fmt::format("\"{}\"", key.str()));
  }
  if (!added.empty())
    log::debug(kLogTarget, "{}: inheriting [{}] from workspace config {}", root.native(),
               text::join(added, ", "), parent_path.native());
  return own;
}

}  // namespace

std::string default_output_mode() {
  const char* value = std::getenv("ZARN_OUTPUT_MODE");
  return value && text::is_valid_utf8(value) ? std::string(value) : std::string("v2");
}

std::optional<uint64_t> ZarnConfig::max_file_size_bytes() const {
  if (max_file_size_kb == 0) return std::nullopt;
  if (max_file_size_kb > std::numeric_limits<uint64_t>::max() / kKibibyte)
    return std::numeric_limits<uint64_t>::max();
  return max_file_size_kb * kKibibyte;
}

ZarnConfig load_repo_config(const fs::path& root) {
  const fs::path own_path = root / ".zarn" / "zarn.toml";
  ZarnConfig config;
  std::vector<std::string> own_keys;
  if (utils::path_exists(own_path)) {
    toml::table own = read_own_table(own_path);
    own_keys = keys_of(own);
    config = deserialize_zarn_config(merge_parent(root, std::move(own)));
  } else {
    fs::path parent_path;
    if (std::optional<toml::table> parent = parent_table(root, parent_path)) {
      parent->erase("workspace_root");
      try {
        config = deserialize_zarn_config(*parent);
      } catch (const Error&) {
        config = ZarnConfig{};  // a broken parent never stops a repository without settings of its own
      }
    }
  }
  if (std::optional<LegacyZarnToml> legacy = read_legacy_config(root); legacy && legacy->index)
    apply_legacy_index(config, *legacy->index, own_keys, root / "zarn.toml", own_path);
  config.workspace_root = root;
  return config;
}

}  // namespace zarn::config
