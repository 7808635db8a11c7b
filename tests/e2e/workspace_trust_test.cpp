// A cloned repository's `.zarn/workspace.json` may name any folder on disk. A member outside the clone is
// left alone (not read, indexed or written) until the user accepts it with `zarn workspace trust`; then it
// is indexed and served like any other member, by the commands and by a running daemon.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/eventually.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ZarnResult;

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd, .timeout = 30s});
}

// Every entry under `root` with its bytes, links not followed: what "left alone" compares.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    entries[fs::relative(it->path(), root).string()] =
        it->is_regular_file() ? platform::read_file(it->path()).value_or("") : "folder";
  }
  return entries;
}

// A clone beside two folders of the user's: `neighbour` named by a relative path, `elsewhere` by an absolute
// one and again through a link inside the clone.
class Neighbours : public ::testing::Test {
protected:
  Neighbours() {
    dir.write("clone/main.py", "def clone_main():\n    return 0\n");
    dir.write("neighbour/util.py", "def neighbour_util():\n    return 1\n");
    dir.write("elsewhere/secret.py", "def private_thing():\n    return 2\n");
    fs::create_symlink("../elsewhere", top / "clone/vendor");
    dir.write("clone/.zarn/workspace.json",
              fmt::format(R"({{"name": "w", "repos": [{{"alias": "main", "path": "."}},
                  {{"alias": "nb", "path": "../neighbour"}}, {{"alias": "abs", "path": "{}"}},
                  {{"alias": "link", "path": "vendor"}}]}})",
                          (top / "elsewhere").string()));
  }
  testing::TempDir dir;
  const fs::path top = fs::canonical(dir.path());
  const fs::path clone = top / "clone";
};

TEST_F(Neighbours, AreLeftAloneUntilAcceptedAndThenIndexed) {
  const auto neighbour = snapshot(top / "neighbour");
  const auto elsewhere = snapshot(top / "elsewhere");
  ZarnResult index = zarn({"index"}, clone);
  ASSERT_EQ(index.status, 0) << index.err;
  EXPECT_THAT(index.out, Not(HasSubstr("Index complete (")));
  for (const char* alias : {"nb", "abs", "link"}) {
    EXPECT_THAT(index.err, HasSubstr(fmt::format("repo '{}' at ", alias)));
    EXPECT_THAT(index.err,
                HasSubstr(fmt::format("run `zarn workspace trust {}` in {}", alias, clone.string())));
  }
  EXPECT_THAT(index.err, HasSubstr((top / "neighbour").string() + " is outside the workspace root"));
  EXPECT_EQ(snapshot(top / "neighbour"), neighbour);
  EXPECT_EQ(snapshot(top / "elsewhere"), elsewhere);

  const ZarnResult listed = zarn({"workspace", "trust"}, clone);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("left out  nb  " + (top / "neighbour").string()));
  EXPECT_THAT(zarn({"workspace", "trust", "main"}, clone).err, HasSubstr("No member 'main'"));

  const ZarnResult accepted = zarn({"workspace", "trust", "nb"}, clone);
  ASSERT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_THAT(accepted.out, HasSubstr("Accepted 'nb'"));
  EXPECT_FALSE(fs::exists(clone / ".zarn/trusted_members.json"));
  index = zarn({"index"}, clone);
  ASSERT_EQ(index.status, 0) << index.err;
  EXPECT_THAT(index.out, HasSubstr("Index complete (nb): 1 nodes"));
  EXPECT_THAT(index.err, Not(HasSubstr("repo 'nb'")));
  EXPECT_THAT(index.err, HasSubstr("repo 'abs'"));
  EXPECT_TRUE(fs::exists(top / "neighbour/.zarn/index.db"));
  EXPECT_EQ(snapshot(top / "elsewhere"), elsewhere);

  // The acceptance was of this workspace file: a copy of the clone elsewhere starts from nothing.
  fs::copy(clone, top / "copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  EXPECT_THAT(zarn({"index"}, top / "copy").err, HasSubstr("repo 'nb'"));

  EXPECT_THAT(zarn({"workspace", "trust", "nb", "--revoke"}, clone).out, HasSubstr("Withdrew 'nb'"));
  EXPECT_THAT(zarn({"index"}, clone).err, HasSubstr("repo 'nb'"));
}

TEST_F(Neighbours, ARunningDaemonSaysOnceWhatItLeftOutAndAttachesItWhenAccepted) {
  testing::TempDir log_dir;
  platform::ChildProcess daemon = platform::ChildProcess::spawn(
      platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", clone.string()}, clone, {}, {}},
      log_dir.path() / "daemon.log");
  const auto log = [&] { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); };
  ASSERT_TRUE(
      testing::eventually([&] { return log().find("watching for changes") != std::string::npos; }, 60s))
      << log();
  const auto warnings = [&] {
    const std::string text = log();
    size_t count = 0;
    for (size_t at = text.find("repo 'nb' at "); at != std::string::npos;
         at = text.find("repo 'nb' at ", at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(warnings(), 1u) << log();
  EXPECT_FALSE(fs::exists(top / "neighbour/.zarn"));

  // Accepted, it is indexed and served by the daemon itself; the members still left out stay untouched.
  ASSERT_EQ(zarn({"workspace", "trust", "nb"}, clone).status, 0);
  const fs::path endpoint = utils::daemon_pipe_name(clone);
  EXPECT_TRUE(testing::eventually(
      [&] {
        const Json answer =
            protocol::daemon_call(endpoint, "get_context_capsule", Json{{"query", "neighbour_util"}})
                .value_or(Json());
        return answer.is_object() && answer.dump().find("\"nb\"") != std::string::npos;
      },
      90s))
      << log();
  EXPECT_TRUE(fs::exists(top / "neighbour/.zarn/index.db"));
  const Json symbols =
      protocol::daemon_call(endpoint, "get_file_symbols", Json{{"path", "util.py"}, {"repo", "nb"}})
          .value_or(Json());
  EXPECT_THAT(symbols.dump(), HasSubstr("neighbour_util"));
  EXPECT_EQ(warnings(), 1u);
  EXPECT_FALSE(fs::exists(top / "elsewhere/.zarn"));
  platform::terminate(daemon.pid(), 5s);
}

}  // namespace
}  // namespace zarn
