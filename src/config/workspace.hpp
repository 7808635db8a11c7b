#pragma once
// A multi-repository workspace, described by `<root>/.zarn/workspace.json`: its name, and its repositories
// resolved to real folders with unique aliases. Loading reads the file system; any thread may load.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::config {

namespace fs = std::filesystem;

// The file's records as written. Each may also be given as an array of its fields in this order.
struct RepoConfig {
  std::string alias;
  std::string path;  // relative to the workspace root; "." is the root itself
  std::vector<std::string> languages;
  std::string role = "provider";
};

struct CrossRepoLink {  // shape checked, content unused by loading
  std::string type;
  std::string source;
  std::string consumer;
};

struct WorkspaceConfig {
  std::string name;  // also accepted as `workspace_id`, but not both
  std::optional<std::string> version;
  std::vector<RepoConfig> repos;
  std::vector<CrossRepoLink> cross_repo_links;
};

// Throws `Error` ("missing field `repos`", "duplicate field `name`", "invalid type: ...", "invalid length
// ...").
WorkspaceConfig parse_workspace_config(std::string_view text);

struct ResolvedRepo {
  std::string alias;   // widened to its last folders when several repositories share one
  fs::path repo_path;  // canonical, an existing folder, never above the workspace root
  fs::path index_db_path;
  std::vector<std::string> languages;
  std::string role;
};

struct LoadedWorkspace {
  std::string id;  // "ws-" and 16 hex digits of the BLAKE3 of the file's canonical path
  std::string name;
  std::string config_path;          // as the caller gave it
  std::vector<ResolvedRepo> repos;  // in file order, without those that did not resolve
  // Members outside the root that the user has not accepted, in file order with the file's aliases: left
  // out of `repos`, so that nothing reads, indexes or writes there.
  std::vector<ResolvedRepo> unaccepted;
  fs::path root;  // canonical: the folder that holds `.zarn`, else the file's folder
};

class MemberTrust;

// Throws `Error` when the file cannot be read or parsed. A repository that does not resolve to a folder is
// left out with an error in the log; one outside the root that `trust` does not accept is left out into
// `unaccepted`. The first form takes the user's acceptances and reports what it left out.
LoadedWorkspace load_workspace(const fs::path& config_path);
LoadedWorkspace load_workspace(const fs::path& config_path, const MemberTrust& trust);

// A warning for each member left out, once a process, that says how to accept it.
void report_unaccepted(const LoadedWorkspace& workspace);

}  // namespace zarn::config
