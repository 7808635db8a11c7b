// The search, read and edit hint hooks through the real program, as an agent host runs them: silent with
// status 0 on anything they cannot use, markers only in their folders, and a large file's read pointed at
// its skeleton once per session and never after the file was edited.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ZarnResult;

ZarnResult hook(const fs::path& cwd, std::vector<std::string> args, const Json& payload) {
  return testing::zarn_run({.args = std::move(args), .input = payload.dump(), .cwd = cwd});
}

ZarnResult hook_text(const fs::path& cwd, std::vector<std::string> args, std::string input) {
  return testing::zarn_run({.args = std::move(args), .input = std::move(input), .cwd = cwd});
}

// Four functions of 50 lines each: the skeleton is a small part of the file.
std::string long_module(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += "def " + name + "(value):\n";
    for (int i = 0; i < 49; ++i) text += "    value = value + " + std::to_string(i) + "\n";
  }
  return text;
}

Json read_of(const fs::path& file, std::string_view session) {
  return {{"tool_name", "Read"}, {"tool_input", {{"file_path", file.string()}}}, {"session_id", session}};
}

std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (!relative.starts_with(".git")) entries.insert(relative);
  }
  return entries;
}

const std::vector<std::vector<std::string>> kHooks = {
    {"search-hint"}, {"read-hint"}, {"read-hint", "--protocol", "cursor"}, {"edit-hint"}};

TEST(HintHooks, SilentOnAnythingTheyCannotUse) {
  testing::GitRepo repo;  // never indexed
  repo.write("app.py", long_module({"load_config", "parse_args", "run_server", "shut_down"}));
  const std::vector<std::string> inputs = {
      "",
      "junk {",
      "[1,2]",
      "\"Read\"",
      R"({"tool_name":7,"tool_input":[],"session_id":{}})",
      R"({"tool_name":"Read","tool_input":{"file_path":["app.py"]}})",
      R"({"tool_name":"Read","tool_input":{"file_path":"app.py"},"session_id":"s"})",
      R"({"tool_name":"Bash","tool_input":{"command":"rg parse_args"},"tool_response":5,"session_id":"s"})",
      R"({"tool_name":"Edit","tool_input":{"file_path":"app.py"},"session_id":"s"})",
      "\xff\xfe{}",
  };
  for (const auto& args : kHooks) {
    for (const std::string& input : inputs) {
      const ZarnResult r = hook_text(repo.path(), args, input);
      EXPECT_EQ(r.status, 0) << args[0] << " " << input;
      EXPECT_EQ(r.out, "") << args[0] << " " << input;
      EXPECT_EQ(r.err, "") << args[0] << " " << input;
    }
  }
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn" / "index.db"));
}

// Run in a folder that is no repository, a hook has nowhere to keep its marker and keeps none: no `.zarn`
// appears there, to be taken later for the workspace of every repository below it.
TEST(HintHooks, AFolderOutsideAnyRepositoryIsLeftAsItWas) {
  testing::TempDir plain;
  plain.write("app.py", long_module({"load_config", "parse_args", "run_server", "shut_down"}));
  const Json payloads[] = {
      read_of(plain.path() / "app.py", "s"),
      {{"tool_name", "Bash"}, {"tool_input", {{"command", "rg parse_args"}}}, {"session_id", "s"}},
      {{"tool_name", "Edit"}, {"tool_input", {{"file_path", "app.py"}}}, {"session_id", "s"}},
  };
  for (const auto& args : kHooks) {
    for (const Json& payload : payloads) {
      EXPECT_EQ(hook(plain.path(), args, payload).status, 0) << args[0];
      EXPECT_EQ(tree(plain.path()), std::set<std::string>{"app.py"}) << args[0] << " " << payload.dump();
    }
  }
}

class IndexedHints : public ::testing::Test {
protected:
  IndexedHints() {
    repo.write("app.py", long_module({"load_config", "parse_args", "run_server", "shut_down"}));
    repo.write("lib/store.py", long_module({"open_store", "read_rows", "write_rows", "close_store"}));
    const ZarnResult r = testing::zarn_run({.args = {"index"}, .cwd = repo.path()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  testing::GitRepo repo;
};

TEST_F(IndexedHints, ReadsAreRedirectedOncePerSessionAndNotAfterAnEdit) {
  const ZarnResult first = hook(repo.path(), {"read-hint"}, read_of(repo.path() / "app.py", "s1"));
  ASSERT_EQ(first.status, 0);
  const Json answer = Json::parse(first.out);
  const fs::path skeleton = answer["hookSpecificOutput"]["updatedInput"]["file_path"].get<std::string>();
  EXPECT_EQ(answer["hookSpecificOutput"]["hookEventName"], "PreToolUse");
  EXPECT_EQ(skeleton.parent_path().filename(), "read-hints");
  EXPECT_EQ(skeleton.extension(), ".py");
  EXPECT_TRUE(fs::equivalent(skeleton.parent_path(), repo.path() / ".zarn" / "read-hints"));
  const std::string text = platform::read_file(skeleton).value_or("");
  EXPECT_TRUE(text.starts_with("// zarn: this is the SKELETON of app.py — 4 symbols, ")) << text;
  EXPECT_NE(text.find("def parse_args(value)"), std::string::npos) << text;

  EXPECT_EQ(hook(repo.path(), {"read-hint"}, read_of(repo.path() / "app.py", "s1")).out, "");
  const ZarnResult cursor =
      hook(repo.path() / "lib", {"read-hint", "--protocol", "cursor"}, read_of(repo.path() / "app.py", "s2"));
  EXPECT_EQ(Json::parse(cursor.out)["permission"], "allow");

  // After an edit in the session, the file is read whole.
  const Json edit = {
      {"tool_name", "Edit"}, {"tool_input", {{"file_path", "lib/store.py"}}}, {"session_id", "s1"}};
  const ZarnResult edited = hook(repo.path(), {"edit-hint"}, edit);
  EXPECT_EQ(edited.status, 0);
  EXPECT_EQ(edited.out, "") << "no daemon runs";
  EXPECT_EQ(hook(repo.path(), {"read-hint"}, read_of(repo.path() / "lib/store.py", "s1")).out, "");
  EXPECT_NE(hook(repo.path(), {"read-hint"}, read_of(repo.path() / "lib/store.py", "s2")).out, "");
}

TEST_F(IndexedHints, ASessionThatClimbsStaysInItsMarkerFolder) {
  // Unchecked, this session would put its markers two folders above their own: in the repository's root.
  const std::set<std::string> before = tree(repo.path());
  const std::string session = "../../x";
  const Json search = {{"tool_name", "Bash"},
                       {"tool_input", {{"command", "grep -rn parse_args ."}}},
                       {"tool_response", ""},
                       {"session_id", session}};
  const ZarnResult searched = hook(repo.path(), {"search-hint"}, search);
  EXPECT_NE(searched.out.find("app.py:51 parse_args"), std::string::npos) << searched.out;
  EXPECT_NE(hook(repo.path(), {"read-hint"}, read_of(repo.path() / "app.py", session)).out, "");
  hook(repo.path(), {"edit-hint"},
       {{"tool_name", "Write"}, {"tool_input", {{"file_path", "app.py"}}}, {"session_id", session}});

  std::set<std::string> added;
  for (const std::string& entry : tree(repo.path())) {
    // The index's own journal files come and go with its readers.
    if (!before.contains(entry) && !entry.starts_with(".zarn/index.db")) added.insert(entry);
  }
  std::set<std::string> outside_markers;
  for (const std::string& entry : added) {
    const bool marker_folder =
        entry == ".zarn/search-hints" || entry == ".zarn/read-hints" || entry == ".zarn/edit-hints";
    const bool in_one = entry.starts_with(".zarn/search-hints/.._.._x-") ||
                        entry.starts_with(".zarn/read-hints/") ||
                        entry.starts_with(".zarn/edit-hints/.._.._x-");
    if (!marker_folder && !in_one) outside_markers.insert(entry);
  }
  EXPECT_EQ(outside_markers, std::set<std::string>{})
      << "every new entry: " << ::testing::PrintToString(added);
  EXPECT_EQ(added.size(), 7u) << ::testing::PrintToString(added);
}

// With a daemon, the hook asks it as a command does, under a session of its own, and hands on the answer.
TEST(EditHintWithDaemon, NamesTheDependentsTheDaemonKnows) {
  testing::GitRepo repo;
  repo.write("store.py", "def open_store(path):\n    return path\n");
  repo.write("app.py", "from store import open_store\n\ndef main():\n    return open_store('db')\n");
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = repo.path()}).status, 0);
  testing::TempDir log_dir;
  platform::ChildProcess daemon = platform::ChildProcess::spawn(
      platform::Command{
          {ZARN_CORE_BINARY, "daemon", "--workspace", repo.path().string()}, repo.path(), {}, {}},
      log_dir.path() / "daemon.log");
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(repo.path() / ".zarn/healthy"); },
                                  std::chrono::seconds(20)));

  const Json edit = {
      {"tool_name", "Edit"}, {"tool_input", {{"file_path", "store.py"}}}, {"session_id", "agent-1"}};
  const ZarnResult r = hook(repo.path(), {"edit-hint"}, edit);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const Json answer = Json::parse(r.out.empty() ? "{}" : r.out);
  const std::string message = answer.value("/hookSpecificOutput/additionalContext"_json_pointer, "");
  EXPECT_EQ(message.rfind("zarn: references store.py: app.py", 0), 0u) << r.out;
  EXPECT_EQ(message.find("memory tip"), std::string::npos) << message;

  const auto sessions_of_the_call = [&] {
    const db::GraphDb index = db::GraphDb::open(repo.path() / ".zarn/index.db");
    return index.connection()
        ->prepare(
            "SELECT count(*) FROM tool_call_log WHERE tool_name = 'file_dependents' AND "
            "session_id IS NOT NULL AND session_id != ''")
        .scalar_integer()
        .value_or(0);
  };
  EXPECT_TRUE(testing::eventually([&] { return sessions_of_the_call() == 1; }, std::chrono::seconds(5)));
  platform::terminate(daemon.pid(), std::chrono::seconds(5));
}

}  // namespace
}  // namespace zarn
