#include <fmt/core.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "base/error.hpp"
#include "base/text.hpp"
#include "llm/backend/local_backend.hpp"
#include "main/commands/setup_llm_parts.hpp"
#include "utils/path_components.hpp"

namespace zarn::main::commands {
namespace {

using prose_compress::llm::loader::kBuiltinModel;

constexpr double kMinRamGb = 6.0;

void print_introduction() {
  fmt::print(
      "\n  zarn — Smart context (optional)\n\n"
      "  zarn can use zarn-tessal (~3.5 GB), a local AI model fine-tuned for code, to\n"
      "  pre-analyze your prompts and serve you the most relevant code\n"
      "  context immediately. Everything runs on your machine — no data\n"
      "  is ever sent to any remote service.\n\n"
      "  Benefits:\n"
      "    • ~30-40% fewer tokens per session on top of zarn baseline\n"
      "    • Smart prompt preprocessor finds the right files before\n"
      "      your agent even starts working\n"
      "    • Higher-quality compression of memory files (~46% vs ~7% rule)\n\n");
}

bool consents() {
  fmt::print("  Proceed with download? (y/N): ");
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) answer.clear();
  const std::string word = text::to_lower(text::trim(answer));
  return word == "y" || word == "yes";
}

std::string_view accelerator_line(AcceleratorKind kind) {
  switch (kind) {
    case AcceleratorKind::cuda:
      return "  Accelerator: CUDA driver detected — plugin will be downloaded";
    case AcceleratorKind::metal:
      return "  Accelerator: Metal (macOS framework — bundled)";
    case AcceleratorKind::cpu_only:
      break;
  }
  return "  Accelerator: CPU only (no NVIDIA driver detected)";
}

std::string_view first_line(std::string_view text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The GPU plug-in and its runtime; any failure leaves the model on the CPU and the setup going.
void install_gpu_support(unsigned steps) {
  fmt::print("  [2/{}] Downloading CUDA backend plugin (~62 MB)...\n", steps);
  std::fflush(stdout);
  fs::path plugins;
  try {
    plugins = install_cuda_plugin();
  } catch (const std::exception& e) {
    fmt::print("  ⚠ CUDA plugin download failed: {}\n", e.what());
    fmt::print("    Continuing with CPU fallback. Re-run `zarn setup-llm --install` to retry.\n");
    return;
  }
  fmt::print(
      "  ✓ Plugin at {}\n"
      "    Plugin ships PTX compute_70 + SASS sm_120 (Blackwell).\n"
      "    RTX 50xx -> zero JIT lag; other GPUs JIT once (~5-15 s) and need an\n"
      "    NVIDIA driver at least as new as CUDA 12.8 (>= 570.xx) — on older\n"
      "    drivers inference falls back to CPU until the driver is updated.\n"
      "    Downloading CUDA 12 runtime (~550 MB, one-time)...\n",
      plugins.native());
  std::fflush(stdout);
  try {
    if (ensure_cuda_runtime(plugins)) {
      fmt::print("  ✓ CUDA runtime ready — GPU offload enabled.\n");
    } else {
      fmt::print("  ⚠ CUDA runtime incomplete — inference will use CPU. Check `zarn setup-llm --status`.\n");
    }
  } catch (const std::exception& e) {
    fmt::print("  ⚠ CUDA runtime download failed: {}\n", e.what());
    fmt::print(
        "    Inference will use CPU. Re-run `zarn setup-llm --install` to retry, or install CUDA Toolkit "
        "12.\n");
  }
}

}  // namespace

int run_llm_setup(config::LlmConfig& config, bool skip_consent) {
  print_introduction();
  const HardwareInfo hardware = detect_hardware();
  fmt::print("  Hardware:\n    CPU cores: {}\n    RAM total: {:.1f} GB\n    GPU:       {}\n\n",
             hardware.cpu_cores, hardware.ram_total_gb, hardware.gpu);
  if (hardware.ram_total_gb < kMinRamGb) {
    fmt::print(
        "  ✗ Insufficient RAM ({:.1f} GB < {:.1f} GB required).\n"
        "    zarn will continue to use the rule-based compressor,\n"
        "    which works well on low-spec machines.\n\n",
        hardware.ram_total_gb, kMinRamGb);
    config.enabled = false;
    config.onboarding_prompted = true;
    config::save_llm_config(config);
    return 0;
  }
  if (!skip_consent && !consents()) {
    config.onboarding_prompted = true;
    config::save_llm_config(config);
    fmt::print("\n  Setup cancelled. Run `zarn setup-llm` any time to re-try.\n");
    return 0;
  }

  // The hub's commit decides whether the model present is the current one.
  const bool installed = !config.model_path.empty() && utils::path_exists(config.model_path);
  const std::optional<prose_compress::llm::loader::RepoInfo> hub = try_repo_info();
  if (installed && hub && !config.model_sha.empty() && config.model_sha == hub->sha) {
    config.enabled = true;
    config.onboarding_prompted = true;
    config::save_llm_config(config);
    fmt::print(
        "\n  ✓ Already up to date. Nothing to download.\n  Model: {}\n  ✓ LLM compression enabled.\n\n",
        config.model_path);
    return 0;
  }

  const AcceleratorKind accelerator = cuda_driver_present();
  fmt::print("\n{}\n\n", accelerator_line(accelerator));
  const bool cuda = accelerator == AcceleratorKind::cuda;
  const unsigned steps = cuda ? 4 : 3;

  fmt::print("  [1/{}] Downloading {} ({} MB)...\n", steps, config.display_name, kBuiltinModel.size_mb);
  prose_compress::llm::loader::FetchOptions fetch;
  // A model of another commit is replaced; one of unknown commit is kept when complete.
  fetch.replace = installed && hub && !config.model_sha.empty();
  if (hub) {
    if (const auto digest = hub->sha256.find(std::string(kBuiltinModel.file)); digest != hub->sha256.end())
      fetch.sha256 = digest->second;
  }
  prose_compress::llm::loader::FetchedModel model;
  try {
    model = prose_compress::llm::loader::fetch_model(kBuiltinModel, fetch);
  } catch (const Error& e) {
    fmt::print("  ✗ Download failed: {}\n    Check your internet connection and disk space.\n", e.message());
    return 1;
  }
  fmt::print("  ✓ Model at {}\n", model.path.native());

  if (cuda) install_gpu_support(steps);

  fmt::print("  [{}/{}] Loading model into memory (warmup)...\n", cuda ? 3 : 2, steps);
  std::shared_ptr<prose_compress::llm::backend::LocalBackend> backend;
  try {
    backend =
        prose_compress::llm::backend::load_local_backend(config.display_name, model.path, config.prefer_gpu);
  } catch (const Error& e) {
    fmt::print("  ✗ Model load failed: {}\n", e.message());
    return 1;
  }
  if (const std::optional<std::string>& fallback = backend->gpu_fallback()) {
    fmt::print(
        "  ⚠ GPU detected but not usable at runtime — inference will run on CPU.\n"
        "    Reason: {}\n"
        "    The GPU stays preferred and is retried at every daemon start.\n"
        "    Most common fix: update the NVIDIA driver (the plugin's PTX needs a\n"
        "    driver at least as new as the CUDA toolkit that compiled it).\n",
        first_line(*fallback));
  }

  fmt::print("  [{}/{}] Running smoke test...\n", cuda ? 4 : 3, steps);
  try {
    backend->health_check();
  } catch (const Error& e) {
    fmt::print("  ✗ Smoke test failed: {}\n    The model is installed but not responsive. Check logs.\n",
               e.message());
    return 1;
  }
  fmt::print("  ✓ Smoke test passed ({})\n",
             backend->on_gpu() ? "GPU" : (backend->gpu_fallback() ? "CPU — GPU fallback" : "CPU"));

  config.enabled = true;
  config.model_path = text::to_valid_utf8(model.path.native());
  config.onboarding_prompted = true;
  // The commit belongs to the file only when this run downloaded it.
  if (hub && model.downloaded) config.model_sha = hub->sha;
  config::save_llm_config(config);
  fmt::print(
      "\n  ✓ Setup complete. LLM compression is now active for:\n"
      "      • save_observation (background upgrade)\n"
      "      • zarn compress --llm\n"
      "      • Smart prompt preprocessor in run_pipeline\n\n"
      "  Disable anytime:  zarn setup-llm --disable\n"
      "  Check status:     zarn setup-llm --status\n\n");
  return 0;
}

}  // namespace zarn::main::commands
