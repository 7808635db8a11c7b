#include "config/legacy_config.hpp"

#include <algorithm>
#include <string_view>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/internal/toml_values.hpp"
#include "utils/path_components.hpp"

namespace zarn::config {
namespace {

using namespace internal;

constexpr std::string_view kLogTarget = "zarn_core_lib::config";
constexpr size_t kPositionalFields = 4;

LegacyIndexTable from_table(const toml::table& table) {
  LegacyIndexTable index;
  if (const toml::node* n = table.get("max_file_size_kb"))
    index.max_file_size_kb = u64_value(*n, "max_file_size_kb");
  if (const toml::node* n = table.get("priority_paths"))
    index.priority_paths = text_list_value(*n, "priority_paths");
  if (const toml::node* n = table.get("depriority_paths"))
    index.depriority_paths = text_list_value(*n, "depriority_paths");
  if (const toml::node* n = table.get("exclude_patterns"))
    index.exclude_patterns = text_list_value(*n, "exclude_patterns");
  return index;
}

// The four keys by position: all count as given.
LegacyIndexTable from_array(const toml::array& array) {
  if (array.size() < kPositionalFields) throw Error("index: too few elements");
  return {u64_value(array[0], "max_file_size_kb"), text_list_value(array[1], "priority_paths"),
          text_list_value(array[2], "depriority_paths"), text_list_value(array[3], "exclude_patterns")};
}

LegacyIndexTable read_index(const toml::node& node) {
  if (const auto* table = node.as_table()) return from_table(*table);
  if (const auto* array = node.as_array()) return from_array(*array);
  if (node.is_date() || node.is_time() || node.is_date_time()) return {};  // read as a table of none of them
  throw Error("index: not a table");
}

template <typename T>
bool take(T& field, const std::optional<T>& legacy, std::string_view key,
          const std::vector<std::string>& own_keys) {
  if (!legacy || std::find(own_keys.begin(), own_keys.end(), key) != own_keys.end()) return false;
  field = *legacy;
  return true;
}

}  // namespace

std::optional<LegacyZarnToml> read_legacy_config(const fs::path& root) {
  const fs::path path = root / "zarn.toml";
  if (!utils::path_exists(path)) return std::nullopt;
  std::optional<toml::table> table = read_toml_table(path);
  if (!table) return std::nullopt;
  try {
    LegacyZarnToml legacy;
    if (const toml::node* index = table->get("index")) legacy.index = read_index(*index);
    return legacy;
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool apply_legacy_index(ZarnConfig& config, const LegacyIndexTable& table,
                        const std::vector<std::string>& own_keys, const fs::path& legacy_path,
                        const fs::path& own_path) {
  bool took = take(config.max_file_size_kb, table.max_file_size_kb, "max_file_size_kb", own_keys);
  took |= take(config.priority_paths, table.priority_paths, "priority_paths", own_keys);
  took |= take(config.depriority_paths, table.depriority_paths, "depriority_paths", own_keys);
  took |= take(config.exclude_patterns, table.exclude_patterns, "exclude_patterns", own_keys);
  if (took)
    log::warn(
        kLogTarget,
        "Read [index] settings from legacy {} — this location is deprecated; move the keys (top-level, no "
        "[index] table) to {}",
        legacy_path.native(), own_path.native());
  return took;
}

}  // namespace zarn::config
