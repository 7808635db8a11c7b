#include "main/commands/workspace.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "config/member_trust.hpp"
#include "config/workspace.hpp"
#include "main/commands/query_support.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;

// A member outside the root, as the workspace file lists it.
struct Member {
  std::string alias;
  fs::path folder;
  bool accepted = false;
};

// The workspace file of a repository, with what the user has accepted of it so far.
struct Acceptances {
  fs::path workspace_file;  // canonical
  fs::path root;
  std::vector<Member> outside;
  fs::path store;
  config::MemberTrust trust;
};

Acceptances acceptances_of(const fs::path& root) {
  const fs::path file = root / ".zarn" / "workspace.json";
  if (!platform::file_info(file)) throw Error::format("{} has no .zarn/workspace.json", root.native());
  const std::optional<fs::path> store = config::MemberTrust::user_file();
  if (!store) throw Error("No home folder to keep the accepted workspace members in");
  Acceptances result{utils::canonical_or_self(file), root, {}, *store, config::MemberTrust::load(*store)};
  if (!utils::starts_with_components(result.workspace_file, root)) {
    throw Error::format("{} leads out of the repository, to {}: its members cannot be accepted",
                        file.native(), result.workspace_file.native());
  }
  const config::LoadedWorkspace workspace = config::load_workspace(file, result.trust);
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (!utils::starts_with_components(repo.repo_path, workspace.root))
      result.outside.push_back({repo.alias, repo.repo_path, true});
  }
  for (const config::ResolvedRepo& repo : workspace.unaccepted)
    result.outside.push_back({repo.alias, repo.repo_path, false});
  return result;
}

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void list(const Acceptances& acceptances) {
  if (acceptances.outside.empty()) {
    print(fmt::format("Every member of {} lies inside {}: there is nothing to accept.\n",
                      acceptances.workspace_file.native(), acceptances.root.native()));
    return;
  }
  print(fmt::format("Members of {} outside {}:\n", acceptances.workspace_file.native(),
                    acceptances.root.native()));
  for (const Member& member : acceptances.outside) {
    print(fmt::format("  {:<9} {}  {}\n", member.accepted ? "accepted" : "left out", member.alias,
                      member.folder.native()));
  }
  print("Accept one with `zarn workspace trust ALIAS`, all with `--all`; withdraw with `--revoke`.\n");
}

// Records the change for the chosen members; returns how many changed.
size_t change(Acceptances& acceptances, const Workspace::Trust& command) {
  size_t changed = 0;
  for (const Member& member : acceptances.outside) {
    if (!command.all && member.alias != *command.alias) continue;
    if (command.revoke) {
      if (!acceptances.trust.revoke(acceptances.workspace_file, member.folder)) continue;
      print(fmt::format("Withdrew '{}' ({}): it is no longer indexed or served from here\n", member.alias,
                        member.folder.native()));
    } else {
      if (member.accepted) continue;
      acceptances.trust.accept(acceptances.workspace_file, member.folder);
      print(
          fmt::format("Accepted '{}' ({}): `zarn index` here indexes it, and a running daemon then attaches "
                      "it\n",
                      member.alias, member.folder.native()));
    }
    ++changed;
  }
  return changed;
}

}  // namespace

int workspace(const Workspace& command) {
  const Workspace::Trust& trust = std::get<Workspace::Trust>(command.command);
  Acceptances acceptances = acceptances_of(working_root());
  if (!trust.all && !trust.alias) {
    list(acceptances);
    return 0;
  }
  if (trust.alias && std::none_of(acceptances.outside.begin(), acceptances.outside.end(),
                                  [&](const Member& m) { return m.alias == *trust.alias; })) {
    throw Error::format("No member '{}' of {} lies outside {}", *trust.alias,
                        acceptances.workspace_file.native(), acceptances.root.native());
  }
  if (change(acceptances, trust) == 0) {
    print(trust.revoke ? "Nothing was accepted; nothing changed.\n" : "Already accepted; nothing changed.\n");
    return 0;
  }
  acceptances.trust.save(acceptances.store);
  return 0;
}

void ask_to_accept_members(const fs::path& root) {
  if (!platform::file_info(root / ".zarn" / "workspace.json")) return;
  Acceptances acceptances = acceptances_of(root);
  bool changed = false;
  for (const Member& member : acceptances.outside) {
    // Two aliases may name one folder; one answer covers both.
    if (acceptances.trust.accepts(acceptances.workspace_file, member.folder)) continue;
    print(
        fmt::format("  .zarn/workspace.json lists '{}' at {}, outside this repository.\n"
                    "  Accept it? It will be indexed, and its code served to your agents from here. (y/N): ",
                    member.alias, member.folder.native()));
    std::string answer;
    if (!std::getline(std::cin, answer)) answer.clear();
    if (answer != "y" && answer != "Y" && answer != "yes") continue;
    acceptances.trust.accept(acceptances.workspace_file, member.folder);
    changed = true;
  }
  if (changed) acceptances.trust.save(acceptances.store);
}

}  // namespace zarn::main::commands
