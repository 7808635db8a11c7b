#include "main/commands/capsule.hpp"

#include <fmt/core.h>

#include <memory>
#include <optional>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "config/repo_config.hpp"
#include "main/commands/query_support.hpp"
#include "mcp/capsule/build.hpp"
#include "mcp/pipeline/intent.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kInProcess = "zarn: building the capsule in-process from the index on disk\n";

// The path preferences and the stemming switch of the repository's settings; the defaults when they
// cannot be read.
std::shared_ptr<const graph::query_engine::QueryEngine> engine_for(const fs::path& root, db::GraphDb index) {
  auto engine = std::make_shared<graph::query_engine::QueryEngine>();
  try {
    const config::ZarnConfig settings = config::load_repo_config(root);
    engine->priority_paths = settings.priority_paths;
    engine->depriority_paths = settings.depriority_paths;
    index.set_query_stemming(settings.query_stemming);
  } catch (const Error&) {
  }
  engine->db = std::make_shared<const db::GraphDb>(std::move(index));
  return engine;
}

// The repository's name: the alias a capsule reports its items under.
std::string alias_of(const fs::path& root) {
  const std::string name = root.filename().string();
  return name.empty() ? "primary" : name;
}

// The workspace's daemon's capsule, under the client's own deadline for it; none when no daemon answers
// with one, and the command then builds it in this process.
std::optional<Json> ask_daemon(const fs::path& root, const Json& params) {
  try {
    return mcp_stdio::call_daemon_new_session(utils::daemon_pipe_name(root), "get_context_capsule", params);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int capsule(const Capsule& command) {
  if (command.format != "markdown" && command.format != "json") {
    throw Error::format("Unknown format `{}`: expected json or markdown", command.format);
  }
  const fs::path root = working_root();
  mcp::capsule::CapsuleRequest request{.query = command.query,
                                       .max_tokens = command.max_tokens,
                                       .include_tests = mcp::pipeline::mentions_tests(command.query)};
  if (command.repos) {
    std::vector<std::string> aliases;
    for (std::string_view alias : text::split(*command.repos, ',')) {
      if (!text::trim(alias).empty()) aliases.emplace_back(text::trim(alias));
    }
    request.repos = std::move(aliases);
  }

  // The daemon serves the whole workspace from an index it keeps current; without one, the index on disk.
  Json params = {
      {"query", request.query}, {"max_tokens", command.max_tokens}, {"include_tests", request.include_tests}};
  if (request.repos) params["repos"] = *request.repos;
  std::optional<Json> built = ask_daemon(root, params);
  if (!built || !built->is_object()) {
    auto index = open_existing_index(root);
    if (!index) {
      write_out(stderr, no_index_text(root) + "\n");
      return 1;
    }
    write_out(stderr, kInProcess);
    const mcp::capsule::CapsuleContext context{
        .alias = alias_of(root), .settings = engine_for(root, std::move(*index)), .root = root};
    built = mcp::capsule::build_capsule(context, request, time::unix_seconds(time::SystemClock::now()))
                .to_value();
  }
  write_out(stdout,
            command.format == "json" ? json::pretty(*built) : capsule_markdown(*built, command.query));
  return 0;
}

}  // namespace zarn::main::commands
