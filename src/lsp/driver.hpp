#pragma once
// One language server's life over one language's files: the command line, the start, the `initialize`
// handshake and the choice of strategy from the server's capabilities, the project loading that the C# and
// F# servers need, a readiness probe, the files one by one with a fallback to references, the shutdown,
// and the sorted, de-duplicated edges. Runs on the calling thread; the server is gone when it returns.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/lsp_edges.hpp"
#include "lsp/go_workspace.hpp"
#include "lsp/jsonrpc.hpp"
#include "lsp/servers.hpp"
#include "lsp/session.hpp"

namespace zarn::lsp::driver {

namespace fs = std::filesystem;

inline constexpr Duration kDefaultReadyBudget{45000};

struct CommandLine {
  std::string program;
  std::vector<std::string> args;
};

// `ZARN_LSP_<LANGUAGE>_CMD` split on white space when it holds a word, else the row's command.
CommandLine resolve_command(const LspServerSpec& spec);
// `ZARN_LSP_READY_MS`, read anew on each call: the C# project wait and the readiness probe's budget.
Duration ready_budget();

// The capabilities we announce: configuration answered, hierarchical symbols, call hierarchy, references.
// The workspace folders are `folders`, or the root alone when there are none.
Json initialize_params(const std::string& root_uri, const std::vector<fs::path>& folders = {});
// The server of `spec`, started in `root` with `env` added to ours; none, with a warning, when it cannot be
// spawned.
std::optional<LspClient> start_server(const fs::path& root, const LspServerSpec& spec,
                                      const std::vector<std::pair<std::string, std::string>>& env = {});

// How a server is started for a repository: its workspace folders (none: the root alone) and what is added
// to its environment, with the folder made for it, which goes when the launch is dropped. Only the Go
// server's differs from the default: see go_workspace.hpp.
struct Launch {
  std::vector<fs::path> folders;
  std::optional<ScratchGoroot> goroot;
  std::vector<std::pair<std::string, std::string>> env;
};
Launch plan_launch(const fs::path& root, const std::vector<fs::path>& files, const LspServerSpec& spec);

// The edges the server reports for `files` (absolute paths below `root`). Never throws: a server that
// cannot start or initialise gives none, and later failures lose only the edges of that request or file.
std::vector<db::LspEdge> run_server(const fs::path& root, const std::vector<fs::path>& files,
                                    const LspServerSpec& spec, const SessionOptions& options = {});

// Appends the files with `extension` below `folder`, depth first, sorted within each folder; build output,
// version control and dependency folders are not entered, nor folders seven levels down.
void find_project_files(const fs::path& folder, std::string_view extension, std::vector<fs::path>& out,
                        int depth = 0);

}  // namespace zarn::lsp::driver
