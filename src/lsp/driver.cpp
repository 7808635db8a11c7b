#include "lsp/driver.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "lsp/go_workspace.hpp"
#include "lsp/session.hpp"
#include "lsp/uri.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "utils/read_file.hpp"

namespace zarn::lsp::driver {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLogTarget = "zarn_core_lib::lsp::driver";
constexpr int kMaxProjectDepth = 7;
constexpr size_t kMaxProjectFiles = 50;
constexpr auto kProbePause = 500ms;
// The files a readiness probe asks about: one may hold nothing a server could answer about (no callable, or
// none that calls or is called), and a server that answers about none of them is not ready yet.
constexpr size_t kProbeFiles = 8;
constexpr std::array<std::string_view, 5> kUnsearchedFolders{"bin", "obj", ".git", "target", "node_modules"};

// Offered when present and neither null nor false: options objects, numbers and texts all count.
bool offers(const Json& init_result, std::string_view provider) {
  if (!init_result.is_object()) return false;
  const auto capabilities = init_result.find("capabilities");
  if (capabilities == init_result.end() || !capabilities->is_object()) return false;
  const auto value = capabilities->find(provider);
  return value != capabilities->end() && !value->is_null() && *value != false;
}

// How the C# and F# servers name a project file: not the percent-encoded URI form.
std::string project_reference(const fs::path& path) {
  return "file://" + text::to_valid_utf8(path.string());
}

void load_csharp_projects(LspClient& client, const fs::path& root) {
  std::vector<fs::path> found;
  find_project_files(root, "sln", found);
  try {
    if (!found.empty()) {
      client.notify("solution/open", Json{{"solution", project_reference(found.front())}});
      log::debug(kLogTarget, "lsp[csharp]: opened solution {}", found.front().string());
    } else if (find_project_files(root, "csproj", found); !found.empty()) {
      Json projects = Json::array();
      for (const fs::path& project : found) projects.push_back(project_reference(project));
      client.notify("project/open", Json{{"projects", projects}});
      log::debug(kLogTarget, "lsp[csharp]: opened {} project(s)", found.size());
    }
  } catch (const Error&) {
    // The server then works without the project, as it would without a project file.
  }
  const bool complete =
      client.wait_for_notification("workspace/projectInitializationComplete", ready_budget());
  log::debug(kLogTarget, "lsp[csharp]: projectInitializationComplete={}", complete);
}

void load_fsharp_projects(LspClient& client, const fs::path& root) {
  std::vector<fs::path> found;
  find_project_files(root, "fsproj", found);
  if (found.empty()) find_project_files(root, "sln", found);
  if (found.empty()) return;
  Json documents = Json::array();
  for (const fs::path& project : found) documents.push_back({{"uri", project_reference(project)}});
  try {
    client.notify("fsharp/workspaceLoad", Json{{"textDocuments", documents}});
  } catch (const Error&) {
  }
  log::debug(kLogTarget, "lsp[fsharp]: workspaceLoad {} project(s)", found.size());
}

long long millis_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Whether the server already answers about one symbol of the probe file, with the method that answered.
std::optional<std::string_view> answers_for(Session& session, const std::string& uri, const DocSymbol& symbol,
                                            bool synthesize) {
  Json at = text_document(uri);
  at["position"] = position(symbol);
  if (synthesize) {
    at["context"] = {{"includeDeclaration", false}};
    const Json found = request_or_null(session.client, "textDocument/references", at);
    if (found.is_array() && !found.empty()) return "textDocument/references";
    return std::nullopt;
  }
  const Json items = request_or_null(session.client, "textDocument/prepareCallHierarchy", at);
  if (!items.is_array() || items.empty()) return std::nullopt;
  const Json item{{"item", items.front()}};
  for (std::string_view method : {"callHierarchy/outgoingCalls", "callHierarchy/incomingCalls"}) {
    const Json calls = request_or_null(session.client, method, item);
    if (calls.is_array() && !calls.empty()) return method;
  }
  return std::nullopt;
}

// Whether the server already answers about one callable of the file, with the method that answered.
std::optional<std::string_view> answers_about(Session& session, const std::string& uri, bool synthesize) {
  std::vector<DocSymbol> symbols;
  collect_document_symbols(request_or_null(session.client, "textDocument/documentSymbol", text_document(uri)),
                           {}, symbols);
  for (const DocSymbol& symbol : symbols) {
    if (const std::optional<std::string_view> method = answers_for(session, uri, symbol, synthesize)) {
      return method;
    }
  }
  return std::nullopt;
}

// Asks about the first few files' callables until the server answers about one of them, or the budget is
// spent. A server still loading its project answers empty, and the files asked then would yield nothing.
void wait_until_ready(Session& session, const std::vector<fs::path>& files, bool synthesize) {
  const Duration budget = ready_budget();
  std::vector<std::string> uris;
  for (const fs::path& file : files) {
    if (uris.size() == kProbeFiles) break;
    try {
      const std::string text = utils::read_utf8_file(file);
      uris.push_back(path_to_uri(file));
      did_open(session, uris.back(), document_language_id(session.spec, file), text);
    } catch (const Error&) {
      // An unreadable file is skipped here as in the file loop.
    }
  }
  if (uris.empty()) return;
  const Clock::time_point start = Clock::now();
  const std::string_view language = session.spec.language;
  for (;;) {
    if (Clock::now() - start >= budget) {
      log::warn(kLogTarget, "lsp[{}]: not ready within {}ms — proceeding (may yield no edges)", language,
                budget.count());
      return;
    }
    for (const std::string& uri : uris) {
      const std::optional<std::string_view> method = answers_about(session, uri, synthesize);
      if (!method) continue;
      if (synthesize) {
        log::debug(kLogTarget, "lsp[{}]: references ready after {}ms", language, millis_since(start));
      } else {
        log::info(kLogTarget, "lsp[{}]: call-hierarchy ready ({}) after {}ms", language, *method,
                  millis_since(start));
      }
      return;
    }
    // A server that has gone answers nothing, however long it is asked.
    if (session.client.server_gone()) return;
    std::this_thread::sleep_for(kProbePause);
  }
}

void sort_and_dedupe(std::vector<db::LspEdge>& edges) {
  const auto key = [](const db::LspEdge& e) { return std::tie(e.source_fqn, e.target_fqn, e.edge_type); };
  std::ranges::stable_sort(edges,
                           [&](const db::LspEdge& a, const db::LspEdge& b) { return key(a) < key(b); });
  const auto duplicates = std::ranges::unique(
      edges, [&](const db::LspEdge& a, const db::LspEdge& b) { return key(a) == key(b); });
  edges.erase(duplicates.begin(), duplicates.end());
}

}  // namespace

Json initialize_params(const std::string& root_uri, const std::vector<fs::path>& folders) {
  Json workspace_folders = Json::array();
  if (folders.empty()) workspace_folders.push_back({{"uri", root_uri}, {"name", "root"}});
  for (const fs::path& folder : folders) {
    workspace_folders.push_back(
        {{"uri", path_to_uri(folder)}, {"name", text::to_valid_utf8(folder.string())}});
  }
  return Json{{"processId", platform::current_pid()},
              {"rootUri", root_uri},
              {"workspaceFolders", std::move(workspace_folders)},
              {"capabilities",
               {{"workspace",
                 {{"configuration", true},
                  {"workspaceFolders", true},
                  {"didChangeConfiguration", {{"dynamicRegistration", true}}}}},
                {"textDocument",
                 {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}},
                  {"callHierarchy", {{"dynamicRegistration", false}}},
                  {"references", {{"dynamicRegistration", false}}}}}}}};
}

std::optional<LspClient> start_server(const fs::path& root, const LspServerSpec& spec,
                                      const std::vector<std::pair<std::string, std::string>>& env) {
  const CommandLine command = resolve_command(spec);
  try {
    std::vector<std::string> argv{command.program};
    argv.insert(argv.end(), command.args.begin(), command.args.end());
    platform::ChildProcess child = with_context(
        fmt::format("spawning language server '{}'", command.program),
        [&] { return platform::ChildProcess::spawn({.argv = argv, .cwd = root, .set_env = env}); });
    return LspClient::start(std::move(child));
  } catch (const Error& e) {
    log::warn(kLogTarget, "lsp[{}]: cannot spawn '{}': {} — skipping (static resolver covers it)",
              spec.language, command.program, e.message());
    return std::nullopt;
  }
}

CommandLine resolve_command(const LspServerSpec& spec) {
  const std::string variable = "ZARN_LSP_" + text::to_upper(spec.language) + "_CMD";
  if (const std::optional<std::string> value = platform::get_env(variable);
      value && text::is_valid_utf8(*value)) {
    const std::vector<std::string_view> words = text::split_whitespace(*value);
    if (!words.empty()) return {std::string(words.front()), {words.begin() + 1, words.end()}};
  }
  return {std::string(spec.command), {spec.args.begin(), spec.args.end()}};
}

Duration ready_budget() {
  const std::optional<std::string> value = platform::get_env("ZARN_LSP_READY_MS");
  const std::optional<uint64_t> millis = value ? text::parse_unsigned_decimal(*value) : std::nullopt;
  if (!millis) return kDefaultReadyBudget;
  return *millis > static_cast<uint64_t>(kFarAhead.count()) ? kFarAhead : Duration(*millis);
}

Launch plan_launch(const fs::path& root, const std::vector<fs::path>& files, const LspServerSpec& spec) {
  Launch launch;
  if (spec.language != "go") return launch;
  launch.folders = go_module_folders(root, files);
  if (const std::optional<fs::path> installed = installed_goroot()) {
    launch.goroot = ScratchGoroot::make(launch.folders, *installed);
  }
  if (launch.goroot) launch.env.emplace_back("GOROOT", launch.goroot->path().string());
  log::debug(kLogTarget, "lsp[go]: {} module folder(s){}", launch.folders.size(),
             launch.goroot ? ", the tree as GOROOT" : "");
  return launch;
}

std::vector<db::LspEdge> run_server(const fs::path& root, const std::vector<fs::path>& files,
                                    const LspServerSpec& spec, const SessionOptions& options) {
  const std::string_view language = spec.language;
  const Launch launch = plan_launch(root, files, spec);
  std::optional<LspClient> client = start_server(root, spec, launch.env);
  if (!client) return {};
  const std::string root_uri = path_to_uri(root);
  Json init_result;
  try {
    init_result = client->request("initialize", initialize_params(root_uri, launch.folders));
  } catch (const Error& e) {
    log::warn(kLogTarget, "lsp[{}]: initialize failed: {} — skipping", language, e.what());
    return {};  // the client goes, and the server's process group with it
  }
  try {
    client->notify("initialized", Json::object());
  } catch (const Error&) {
  }
  const bool has_call_hierarchy = offers(init_result, "callHierarchyProvider");
  const bool has_references = offers(init_result, "referencesProvider");
  const bool synthesize = !has_call_hierarchy;
  log::debug(kLogTarget, "lsp[{}]: callHierarchy={} references={} → {}", language, has_call_hierarchy,
             has_references, synthesize ? "synthesize-via-references" : "native call-hierarchy");
  if (language == "csharp") load_csharp_projects(*client, root);
  if (language == "fsharp") load_fsharp_projects(*client, root);

  Session session{.client = *client, .spec = spec, .root = root, .options = options};
  if (!files.empty()) wait_until_ready(session, files, synthesize);
  const auto each_file = [&](auto&& extract, bool report) {
    for (const fs::path& file : files) {
      try {
        extract(session, file);
      } catch (const Error& e) {
        if (report) log::debug(kLogTarget, "lsp[{}]: {} failed: {}", language, file.string(), e.what());
      }
    }
  };
  if (synthesize) {
    each_file(synthesize_file_edges, true);
  } else {
    extract_call_hierarchy(session, files);
    // A hierarchy that gave items but no call within the tree has answered: references would credit every
    // mention (`Widget.prototype.m = function`) as a call.
    if (session.edges.empty() && !session.items_answered && has_references) {
      log::debug(kLogTarget,
                 "lsp[{}]: native call hierarchy yielded 0 → falling back to references synthesis", language);
      each_file(synthesize_file_edges, false);
    }
  }
  client->shutdown();
  for (const auto& [method, tally] : session.tallies) {
    log::info(kLogTarget, "lsp[{}]: {} {} request(s) in {} batch(es), {} answered, {}ms waited", language,
              tally.requests, method, tally.batches, tally.answered, tally.waited.count());
  }

  std::vector<db::LspEdge> edges = std::move(session.edges);
  sort_and_dedupe(edges);
  log::info(kLogTarget, "lsp[{}]: extracted {} call edge(s) over {} file(s)", language, edges.size(),
            files.size());
  return edges;
}

void find_project_files(const fs::path& folder, std::string_view extension, std::vector<fs::path>& out,
                        int depth) {
  if (depth >= kMaxProjectDepth || out.size() > kMaxProjectFiles) return;
  std::vector<platform::FolderEntry> entries;
  try {
    entries = platform::list_folder(folder);
  } catch (const Error&) {
    return;
  }
  for (const platform::FolderEntry& entry : entries) {
    const fs::path path = folder / entry.name;
    const std::optional<platform::FileInfo> info = platform::file_info(path);
    if (info && info->type == platform::FileType::folder) {
      if (std::ranges::find(kUnsearchedFolders, entry.name) == kUnsearchedFolders.end()) {
        find_project_files(path, extension, out, depth + 1);
      }
      continue;
    }
    const size_t dot = entry.name.rfind('.');
    if (dot != std::string::npos && dot != 0 && std::string_view(entry.name).substr(dot + 1) == extension) {
      out.push_back(path);
    }
  }
}

}  // namespace zarn::lsp::driver
