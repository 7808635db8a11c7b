#include "config/repo_config.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/internal/toml_values.hpp"
#include "config/legacy_config.hpp"
#include "config/parent_ref.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::config {
namespace {

using namespace internal;

constexpr std::string_view kLogTarget = "zarn_core_lib::config";
constexpr uint64_t kKibibyte = 1024;

using Member = std::variant<fs::path ZarnConfig::*, uint64_t ZarnConfig::*, uint8_t ZarnConfig::*,
                            bool ZarnConfig::*, std::string ZarnConfig::*,
                            std::optional<std::string> ZarnConfig::*, std::vector<std::string> ZarnConfig::*>;

struct Field {
  std::string_view key;
  Member member;
};

// In the order in which the unknown-key warning lists them.
constexpr Field kFields[] = {
    {"workspace_root", &ZarnConfig::workspace_root},
    {"max_file_size_kb", &ZarnConfig::max_file_size_kb},
    {"debounce_single_ms", &ZarnConfig::debounce_single_ms},
    {"debounce_batch_ms", &ZarnConfig::debounce_batch_ms},
    {"batch_threshold", &ZarnConfig::batch_threshold},
    {"max_context_tokens", &ZarnConfig::max_context_tokens},
    {"log_level", &ZarnConfig::log_level},
    {"priority_paths", &ZarnConfig::priority_paths},
    {"depriority_paths", &ZarnConfig::depriority_paths},
    {"output_mode", &ZarnConfig::output_mode},
    {"filter_secrets", &ZarnConfig::filter_secrets},
    {"exclude_patterns", &ZarnConfig::exclude_patterns},
    {"holdback_pct", &ZarnConfig::holdback_pct},
    {"ambient_seed", &ZarnConfig::ambient_seed},
    {"scope_gate", &ZarnConfig::scope_gate},
    {"tests_gate", &ZarnConfig::tests_gate},
    {"ambient_decay_after", &ZarnConfig::ambient_decay_after},
    {"stage_manifest", &ZarnConfig::stage_manifest},
    {"delivery_ignore", &ZarnConfig::delivery_ignore},
    {"query_stemming", &ZarnConfig::query_stemming},
};

// Texts here also take a TOML date or time, as written.
void read_field(ZarnConfig& config, const Field& field, const toml::node& node) {
  std::visit(
      [&](auto member) {
        auto& out = config.*member;
        using T = std::remove_reference_t<decltype(out)>;
        if constexpr (std::is_same_v<T, uint64_t>) out = u64_value(node, field.key);
        if constexpr (std::is_same_v<T, uint8_t>) out = u8_value(node, field.key);
        if constexpr (std::is_same_v<T, bool>) out = bool_value(node, field.key);
        if constexpr (std::is_same_v<T, std::vector<std::string>>) out = text_list_value(node, field.key);
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, fs::path> ||
                      std::is_same_v<T, std::optional<std::string>>)
          out = text_value(node, field.key, true);
      },
      field.member);
}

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
    if (const Field* field = find_field(key.str())) read_field(config, *field, value);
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

// The own table with the keys of the parent's that it lacks.
toml::table merge_parent(const fs::path& root, toml::table own, const toml::table& parent,
                         const fs::path& parent_path) {
  std::vector<std::string> added;
  for (const auto& [key, value] : parent) {
    if (key.str() == "workspace_root" || own.contains(key.str())) continue;
    own.insert(key, value);
    added.push_back(fmt::format("\"{}\"", key.str()));
  }
  if (!added.empty())
    log::debug(kLogTarget, "{}: inheriting [{}] from workspace config {}", root.native(),
               text::join(added, ", "), parent_path.native());
  return own;
}

// The record of `table`; a bad value fails the load with the file that holds it named.
ZarnConfig deserialize_from(const toml::table& table, const fs::path& holder) {
  try {
    return deserialize_zarn_config(table);
  } catch (const Error& e) {
    throw Error(fmt::format("{} (in {})", e.message(), holder.native()));
  }
}

// With a settings file of its own, the repository inherits the parent's keys that it lacks, bad values
// included: those are named against the parent's file, which holds them.
ZarnConfig own_and_inherited(const fs::path& root, toml::table own, const fs::path& own_path) {
  fs::path parent_path;
  std::optional<toml::table> parent = parent_table(root, parent_path);
  ZarnConfig config = deserialize_from(own, own_path);
  if (!parent) return config;
  // The inherited keys are read alone first, in the parent's own nodes, so that an error gives their place
  // there: a copied node forgets where it stood.
  const toml::table whole = *parent;
  toml::table& inherited = *parent;
  inherited.erase("workspace_root");
  for (const auto& [key, value] : own) inherited.erase(key);
  deserialize_from(inherited, parent_path);
  return deserialize_zarn_config(merge_parent(root, std::move(own), whole, parent_path));
}

}  // namespace

std::string default_output_mode() {
  const char* value = std::getenv("ZARN_OUTPUT_MODE");
  return value && text::is_valid_utf8(value) ? std::string(value) : std::string("v2");
}

uint64_t ZarnConfig::file_size_cap_kb() const {
  return max_file_size_kb == 0 ? kFileSizeCeilingKb : std::min(max_file_size_kb, kFileSizeCeilingKb);
}

uint64_t ZarnConfig::max_file_size_bytes() const {
  return file_size_cap_kb() * kKibibyte;
}

ZarnConfig load_repo_config(const fs::path& root) {
  const fs::path own_path = utils::zarn_file(root, "zarn.toml");
  ZarnConfig config;
  std::vector<std::string> own_keys;
  if (utils::path_exists(own_path)) {
    toml::table own = read_own_table(own_path);
    own_keys = keys_of(own);
    config = own_and_inherited(root, std::move(own), own_path);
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
