#include "daemon/model.hpp"

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/text.hpp"
#include "config/llm_config.hpp"
#include "config/llm_reason.hpp"
#include "db/graph_db/graph_db.hpp"
#include "graph/query_engine/engine.hpp"
#include "llm/backend/local_backend.hpp"
#include "llm/http_backend.hpp"
#include "llm/preprocess.hpp"
#include "llm/worker.hpp"
#include "mcp/pipeline/intent.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
namespace llm = prose_compress::llm;

constexpr std::string_view kWaitsForSync =
    "the daemon is still completing its startup index sync — the model is wired once that finishes, and "
    "restarting begins the sync again";
constexpr std::string_view kDisabledInConfig =
    "disabled in config when this daemon started — enable LLM compression, then restart the daemon";
constexpr std::string_view kNoRepository =
    "no repository database was open when the model finished loading — re-index this workspace (`zarn "
    "index`), then restart the daemon";

bool model_installed(const config::LlmConfig& settings) {
  return !settings.model_path.empty() && utils::path_exists(settings.model_path);
}

struct Backend {
  llm::SharedBackend backend;
  bool accelerated = false;
};

std::optional<Backend> local_backend(const config::LlmConfig& settings) {
  try {
    auto local =
        llm::backend::load_local_backend(settings.display_name, settings.model_path, settings.prefer_gpu);
    if (local->gpu_fallback()) {
      log::warn(
          kLogTarget,
          "LLM GPU unavailable at runtime ({}) — running on CPU this session; GPU will be retried at the "
          "next daemon start",
          *local->gpu_fallback());
    } else {
      log::info(kLogTarget, "LLM inference mode: {}", local->on_gpu() ? "GPU" : "CPU");
    }
    const bool on_gpu = local->on_gpu() && !local->gpu_fallback();
    return Backend{std::move(local), on_gpu};
  } catch (const std::exception& error) {
    config::set_llm_unavailable_reason(fmt::format("model load failed: {}", error.what()));
    log::warn(kLogTarget, "LLM model load skipped: {}", error.what());
    return std::nullopt;
  }
}

std::optional<Backend> choose_backend(const config::LlmConfig& settings) {
  const std::string endpoint(text::trim(settings.endpoint));
  if (!endpoint.empty()) {
    try {
      auto remote = llm::http_backend::connect(endpoint, settings.endpoint_model, settings.endpoint_api_key);
      log::info(kLogTarget, "LLM endpoint active: {} ({})", endpoint, remote->name());
      // An endpoint answers at a server's speed: the worker runs it as a fast back end.
      return Backend{std::move(remote), true};
    } catch (const std::exception& error) {
      config::set_llm_unavailable_reason(fmt::format("endpoint {} unreachable ({})", endpoint, error.what()));
      // Without a local model the endpoint's own failure is the reason, not a missing model file.
      if (!model_installed(settings)) {
        log::warn(kLogTarget, "LLM endpoint {} unreachable ({}) and no local model installed", endpoint,
                  error.what());
        return std::nullopt;
      }
      log::warn(kLogTarget, "LLM endpoint {} unreachable ({}) — falling back to the local model", endpoint,
                error.what());
    }
  }
  return local_backend(settings);
}

void start_worker(const socket_server::ServerState& state, const config::LlmConfig& settings,
                  Backend chosen) {
  std::vector<socket_server::ServedRepo> repos = state.repos->read();
  if (repos.empty()) {
    config::set_llm_unavailable_reason(std::string(kNoRepository));
    log::warn(kLogTarget, "LLM backend ready but no repo DB was open — the worker was not started");
    return;
  }
  auto db = std::const_pointer_cast<db::GraphDb>(repos.front().db);
  try {
    auto search =
        std::make_shared<const graph::query_engine::QueryEngine>(graph::query_engine::QueryEngine{.db = db});
    auto worker = std::make_shared<const llm::worker::LlmWorker>(llm::worker::spawn_worker(
        {.backend = chosen.backend,
         .graph_db = db,
         .timeout = std::chrono::milliseconds(settings.timeout_ms),
         .max_concurrent = std::max<uint8_t>(settings.max_concurrent, 1),
         .accelerated = chosen.accelerated,
         .preprocess = llm::preprocess::preprocess_runner(search, &mcp::pipeline::classify_intent)}));
    log::info(kLogTarget, "LlmWorker active (id: {})", worker->model_name);
    // In place, so that a workspace registration written meanwhile by the poller is kept; the old worker
    // stops after the lock.
    std::shared_ptr<const llm::worker::LlmWorker> previous = std::move(worker);
    state.attached->update(
        [&](socket_server::AttachedServices& attached) { std::swap(attached.llm, previous); });
    config::clear_llm_unavailable_reason();
  } catch (const std::exception& error) {
    config::set_llm_unavailable_reason(
        fmt::format("the model loaded but its worker did not start: {}", error.what()));
    log::warn(kLogTarget, "LlmWorker spawn failed: {}", error.what());
  }
}

}  // namespace

void note_model_waits_for_sync() {
  config::set_llm_unavailable_reason(std::string(kWaitsForSync));
}

void wire_model(const socket_server::ServerState& state) {
  const config::LlmConfig settings = config::load_llm_config();
  if (!settings.is_usable()) {
    if (model_installed(settings)) {
      config::set_llm_unavailable_reason(std::string(kDisabledInConfig));
      log::warn(
          kLogTarget,
          "LLM model installed at {} but LLM compression is DISABLED in config — rule compressor active. "
          "Enable it (VS Code sidebar: Start LLM, or `zarn setup-llm --enable`) and restart the daemon "
          "if this is not intentional.",
          settings.model_path);
    } else {
      log::info(kLogTarget, "LLM compression not configured — rule compressor active");
      // Nothing waits for the sync any more; left in place, the start-up text would stand for ever.
      config::clear_llm_unavailable_reason();
    }
    return;
  }
  log::info(kLogTarget, "LLM compression enabled ({})", settings.display_name);
  if (std::optional<Backend> chosen = choose_backend(settings))
    start_worker(state, settings, std::move(*chosen));
}

}  // namespace zarn::daemon
