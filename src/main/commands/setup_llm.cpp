#include "main/commands/setup_llm.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "utils/path_components.hpp"

namespace zarn::main::commands {
namespace {

using prose_compress::llm::loader::kBuiltinModel;

int enable(config::LlmConfig& config) {
  if (config.model_path.empty() || !utils::path_exists(config.model_path)) {
    fmt::print("\n  ✗ No local model installed. Run `zarn setup-llm --install` first.\n\n");
    return 1;
  }
  config.enabled = true;
  config::save_llm_config(config);
  fmt::print("\n  ✓ LLM compression enabled. Model: {}\n\n", config.display_name);
  return 0;
}

int disable(config::LlmConfig& config) {
  config.enabled = false;
  config::save_llm_config(config);
  fmt::print("\n  ✓ LLM compression disabled. Rule-based compressor remains active.\n\n");
  return 0;
}

int check_model_updates(config::LlmConfig& config) {
  if (config.model_path.empty() || !utils::path_exists(config.model_path)) {
    fmt::print("\n  No model installed. Run `zarn setup-llm --install` to install {}.\n\n",
               kBuiltinModel.name);
    return 0;
  }
  std::string commit;
  try {
    commit = prose_compress::llm::loader::repo_info(kBuiltinModel.repo).sha;
  } catch (const Error& e) {
    fmt::print("\n  ✗ Could not check for updates: {}\n\n", e.message());
    return 1;
  }
  const auto short_sha = [](const std::string& sha) { return sha.substr(0, 8); };
  if (config.model_sha.empty()) {
    config.model_sha = commit;
    try {
      config::save_llm_config(config);
    } catch (const Error&) {
      // The next check records it again.
    }
    fmt::print("\n  ✓ {} is up to date.\n\n", kBuiltinModel.name);
  } else if (config.model_sha == commit) {
    fmt::print("\n  ✓ {} is up to date (commit {}).\n\n", kBuiltinModel.name, short_sha(commit));
  } else {
    fmt::print(
        "\n  ⚠ New version available (local {} → remote {}). Run `zarn setup-llm --install` to update.\n\n",
        short_sha(config.model_sha), short_sha(commit));
  }
  return 0;
}

}  // namespace

int setup_llm(const SetupLlm& options) {
  config::LlmConfig config = config::load_llm_config();
  if (options.enable) return enable(config);
  if (options.check_updates) return check_model_updates(config);
  if (options.status) {
    print_llm_status(config);
    return 0;
  }
  if (options.disable) return disable(config);
  return run_llm_setup(config, options.install);
}

}  // namespace zarn::main::commands
