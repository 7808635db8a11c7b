#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "db/graph_db/nodes.hpp"
#include "llm/worker.hpp"
#include "memory/observations.hpp"
#include "memory/sessions.hpp"
#include "prose_compress/rules.hpp"
#include "socket_server/query/resolve.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";
constexpr std::string_view kDefaultType = "insight";

std::vector<std::string> linked_symbols_param(const Json& params) {
  std::vector<std::string> symbols;
  auto it = params.find("linked_symbols");
  if (it == params.end() || !it->is_array()) return symbols;
  for (const Json& symbol : *it) {
    if (symbol.is_string()) symbols.push_back(symbol.get<std::string>());
  }
  return symbols;
}

// Links the observation to each symbol that names a node of some served repository; returns how many did.
int64_t link_symbols(const ConnectionState& state, int64_t observation_id,
                     const std::vector<std::string>& symbols) {
  int64_t linked = 0;
  for (const std::string& symbol : symbols) {
    const ResolvedSymbol resolved = resolve_symbol_across_repos(state, symbol);
    std::optional<db::Node> node;
    try {
      node = db::get_node_by_fqn(*resolved.db, resolved.fqn);
    } catch (const std::exception&) {
    }
    if (!node) continue;
    try {
      memory::link_observation(*state.primary().db, observation_id, node->id, resolved.repo);
    } catch (const std::exception&) {
    }
    ++linked;
  }
  return linked;
}

// The model worker may rewrite the observation later from the text as the agent gave it.
void offer_upgrade(const ConnectionState& state, int64_t observation_id, const std::string& content,
                   const std::vector<std::string>& symbols) {
  if (!state.llm) return;
  prose_compress::llm::worker::LlmJob job;
  job.kind = prose_compress::llm::worker::LlmJobKind::UpgradeObservation;
  job.observation_id = observation_id;
  job.text = content;
  job.symbols = symbols;
  try {
    state.llm->queue.try_send(std::move(job));
  } catch (const Error& e) {
    log::debug(kLogTarget, "LlmWorker enqueue (non-critical): {}", e.what());
  }
}

}  // namespace

Json handle_save_observation(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>& session_id) {
  if (!session_id) throw Error("session_id required for save_observation");
  auto content_param = params.is_object() ? params.find("content") : params.end();
  if (!params.is_object() || content_param == params.end() || !content_param->is_string()) {
    throw Error("content required");
  }
  const std::string& content = content_param->get_ref<const std::string&>();
  const std::string type = params.value("type", Json()).is_string() ? params["type"].get<std::string>()
                                                                    : std::string(kDefaultType);
  const std::vector<std::string> symbols = linked_symbols_param(params);
  const db::GraphDb& db = *state.primary().db;
  const int64_t now = time::unix_seconds(time::SystemClock::now());

  memory::NewObservation observation;
  observation.session_id = *session_id;
  observation.type = type;
  observation.content = prose_compress::rules::compress(content, {});
  observation.created_at = now;
  memory::ensure_session(db, *session_id, now);
  const int64_t id = memory::insert_observation(db, observation);
  const int64_t linked = link_symbols(state, id, symbols);
  memory::count_observation(db, *session_id);
  offer_upgrade(state, id, content, symbols);

  Json reply = Json::object();
  reply["id"] = id;
  reply["linked_symbols"] = linked;
  reply["message"] = "Observation saved successfully";
  reply["type"] = type;
  return reply;
}

}  // namespace zarn::socket_server::tools
