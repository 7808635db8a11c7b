// Reading `config.toml`, and the repair of a stale model path.

#include "config/llm_config.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/internal/llm_fields.hpp"
#include "config/internal/toml_values.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"

namespace zarn::config {
namespace {

using namespace internal;

constexpr std::string_view kLogTarget = "zarn_core_lib::config";
constexpr std::string_view kModelExtension = "gguf";

// The sorted entries of a folder; unreadable entries are skipped, and an unreadable folder has none.
std::vector<fs::directory_entry> entries_of(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool has_model_extension(const fs::path& file) {
  const std::string name = file.filename().native();
  size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && std::string_view(name).substr(dot + 1) == kModelExtension;
}

// The default file in its own folder, else in any model folder, else the first model file of any folder.
std::optional<fs::path> find_model(const LlmConfig& config) {
  std::optional<fs::path> models = models_dir();
  if (!models) return std::nullopt;
  fs::path preferred = *models / config.display_name / config.hf_file;
  if (utils::path_exists(preferred)) return preferred;
  std::optional<fs::path> fallback;
  for (const fs::directory_entry& folder : entries_of(*models)) {
    std::error_code ec;
    if (!folder.is_directory(ec) || folder.is_symlink(ec)) continue;
    if (fs::path exact = folder.path() / config.hf_file; utils::path_exists(exact)) return exact;
    if (fallback) continue;
    for (const fs::directory_entry& file : entries_of(folder.path())) {
      if (has_model_extension(file.path())) {
        fallback = file.path();
        break;
      }
    }
  }
  return fallback;
}

}  // namespace

std::string default_flash_attention() {
  const char* value = std::getenv("ZARN_FLASH_ATTENTION");
  return value && text::is_valid_utf8(value) ? std::string(value) : std::string("auto");
}

bool LlmConfig::is_usable() const {
  return enabled &&
         (!text::trim(endpoint).empty() || (!model_path.empty() && utils::path_exists(model_path)));
}

std::optional<fs::path> llm_config_path() {
  std::optional<fs::path> home = utils::home_dir();
  if (!home) return std::nullopt;
  return *home / ".zarn" / "config.toml";
}

std::optional<fs::path> models_dir() {
  std::optional<fs::path> data = utils::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "zarn" / "models";
}

LlmConfig load_llm_config() {
  std::optional<fs::path> path = llm_config_path();
  if (!path) return {};
  std::string text;
  try {
    text = utils::read_utf8_file(*path);
  } catch (const Error&) {
    return {};
  }
  LlmConfig config;
  try {
    config = parse_llm_config(text, *path);
  } catch (const Error& e) {
    log::warn(kLogTarget, "config.toml unparseable ({}) — LLM config falls back to defaults (disabled): {}",
              e.message(), path->native());
  }
  config.hf_repo = kBuiltinHfRepo;
  config.hf_file = kBuiltinHfFile;
  config.display_name = kBuiltinDisplayName;
  if (config.model_path.empty() || utils::path_exists(config.model_path)) return config;

  if (std::optional<fs::path> found = find_model(config)) {
    config.model_path = text::to_valid_utf8(found->native());
    try {
      save_llm_config(config);
    } catch (const Error&) {
      // The repair is tried again at the next load.
    }
  } else {
    config.model_path.clear();
    config.model_sha.clear();
  }
  return config;
}

}  // namespace zarn::config
