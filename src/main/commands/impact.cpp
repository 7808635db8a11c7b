#include "main/commands/impact.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/error.hpp"
#include "base/json.hpp"
#include "graph/query_engine/flow_paths.hpp"
#include "graph/query_engine/impact_report.hpp"
#include "graph/query_engine/impact_text.hpp"
#include "main/commands/query_support.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "socket_server/query/ambiguity.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace qe = graph::query_engine;

uint32_t clamp_count(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// With `--cross-repo` the workspace's daemon answers, since it holds every repository; none when it cannot
// be reached (said on standard error), and the command then answers from this repository alone. An error
// the daemon answers with (a symbol no repository holds) is the command's error.
std::optional<Json> ask_daemon(const fs::path& root, std::string_view tool, const Json& params) {
  Json reply;
  try {
    reply = mcp_stdio::call_daemon_reply(utils::daemon_pipe_name(root), tool, mcp_stdio::new_session_id(),
                                         params);
  } catch (const std::exception& error) {
    write_out(stderr,
              fmt::format("--cross-repo needs the daemon (not reachable: {}); showing this repo only\n",
                          error.what()));
    return std::nullopt;
  }
  return mcp_stdio::result_for_person(reply);
}

qe::QueryEngine engine_over(db::GraphDb index) {
  return {{}, {}, std::make_shared<const db::GraphDb>(std::move(index))};
}

}  // namespace

void impact(const Impact& command) {
  const fs::path root = working_root();
  if (command.cross_repo) {
    Json params{{"symbol_fqn", command.fqn},
                {"depth", command.depth},
                {"format", command.format},
                {"cross_repo", true}};
    if (command.limit) params["max_results"] = *command.limit;
    if (std::optional<Json> result = ask_daemon(root, "get_impact_graph", params)) {
      write_out(stdout, (result->is_string() ? result->get<std::string>() : result->dump(2)) + "\n");
      return;
    }
  }
  auto index = open_existing_index(root);
  if (!index) throw Error(no_index_text(root));
  const std::string fqn = resolve_symbol_name(&*index, command.fqn);
  const qe::QueryEngine engine = engine_over(std::move(*index));
  qe::ImpactReport result;
  try {
    result = qe::impact_analysis(engine, fqn, clamp_count(command.depth),
                                 qe::is_tree_or_mermaid_format(command.format),
                                 {.max_results = command.limit, .ask_more = "--limit"});
  } catch (const Error& e) {
    throw format_symbol_not_found(e, command.fqn, engine.db.get());
  }
  write_out(stdout, qe::push_line(std::move(result.report), std::move(result.note)) + "\n");
}

void flow(const Flow& command) {
  const fs::path root = working_root();
  if (command.cross_repo) {
    const Json params{{"start", command.start},
                      {"end", command.end},
                      {"max_paths", command.max_paths},
                      {"cross_repo", true}};
    if (std::optional<Json> result = ask_daemon(root, "search_logic_flow", params)) {
      if (result->is_object() && result->contains("cross_repo_gap")) {
        const Json& message = (*result)["message"];
        write_out(stdout, (message.is_string() ? message.get<std::string>() : "cross-repo gap") + "\n");
        return;
      }
      if (!result->is_array()) throw Error("invalid type: the daemon's flow answer is not a list of paths");
      std::vector<qe::LogicPath> paths;
      for (const Json& path : *result) paths.push_back(qe::logic_path_from_json(path));
      print_logic_paths(paths, command.start, command.end,
                        {.max_results = command.limit, .ask_more = "--limit"});
      return;
    }
  }
  auto index = open_existing_index(root);
  if (!index) throw Error(no_index_text(root));
  const std::string start = resolve_symbol_name(&*index, command.start);
  const std::string end = resolve_symbol_name(&*index, command.end);
  const qe::QueryEngine engine = engine_over(std::move(*index));
  std::vector<qe::LogicPath> paths;
  try {
    paths = qe::find_paths(engine, start, end, clamp_count(command.max_paths));
  } catch (const Error& e) {
    // The engine names the end it did not find; a bare name that several symbols share is said so.
    const bool at_start = e.message().starts_with("Start node not found");
    const bool at_end = e.message().starts_with("End node not found");
    if (at_start || at_end) {
      if (auto ambiguous = socket_server::ambiguity_text(*engine.db, at_start ? command.start : command.end))
        throw Error(e.message() + *ambiguous);
    }
    throw format_symbol_not_found(e, command.start);
  }
  print_logic_paths(paths, command.start, command.end, {.max_results = command.limit, .ask_more = "--limit"});
}

}  // namespace zarn::main::commands
