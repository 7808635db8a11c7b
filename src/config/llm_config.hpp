#pragma once
// The per-user settings of the optional model features, the `[llm]` table of `<home>/.zarn/config.toml`,
// shared by every repository and process of the user. Nothing is cached: each load reads the file again.
// Any thread may load or save; saves replace the file atomically, and the last one wins.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::config {

namespace fs = std::filesystem;

// The default model; a load always carries these, whatever the file says, and a save never writes them.
inline constexpr std::string_view kBuiltinHfRepo = "zarn-ai/zarn-tessal-v1-GGUF";
inline constexpr std::string_view kBuiltinHfFile = "zarn-tessal-v1-Q4_K_M.gguf";
inline constexpr std::string_view kBuiltinDisplayName = "zarn-tessal-v1";

// `ZARN_FLASH_ATTENTION` when set to valid UTF-8 (even empty), else "auto".
std::string default_flash_attention();

// A value-initialised record is the default one.
struct LlmConfig {
  bool enabled = false;
  std::string hf_repo{kBuiltinHfRepo};
  std::string hf_file{kBuiltinHfFile};
  std::string display_name{kBuiltinDisplayName};
  std::string model_path;  // empty: none
  uint8_t max_concurrent = 1;
  uint64_t timeout_ms = 10000;
  bool compress_on_save = true;
  bool compress_on_session_close = true;
  bool smart_preprocess = true;
  uint64_t preprocess_timeout_ms = 30000;
  uint8_t max_internal_tool_calls = 5;
  uint8_t max_agentic_turns = 3;
  bool prefer_gpu = true;
  std::string flash_attention = default_flash_attention();  // "off", "on" and the like; read by the runtime
  bool onboarding_prompted = false;
  std::string model_sha;
  bool intent_detection_llm = true;
  bool query_expansion_llm = true;
  bool summarization_llm = true;
  bool reranking_llm = true;
  bool pattern_detection_llm = true;
  bool antipattern_llm = true;
  std::string endpoint;  // not blank: an HTTP endpoint serves the model instead of a local file
  std::string endpoint_model;
  std::string endpoint_api_key;

  // Enabled, and either an endpoint that is not blank or a model file that exists.
  bool is_usable() const;
};

// `<home>/.zarn/config.toml`; none without a home folder.
std::optional<fs::path> llm_config_path();

// `<application data>/zarn/models`: one folder a model, named by its display name.
std::optional<fs::path> models_dir();

// Never fails: a missing or unreadable file gives the defaults; one that does not read as settings gives them
// with a warning. A `model_path` that no longer exists is repaired from the models folder (and saved) or
// cleared with `model_sha`.
LlmConfig load_llm_config();

// Writes the record as `[llm]`, keeping the file's other tables and keys, with mode 0600. A file that did not
// load is first kept as `config.toml.bak`. Throws `Error`; the file is then unchanged.
void save_llm_config(const LlmConfig& config);

}  // namespace zarn::config
