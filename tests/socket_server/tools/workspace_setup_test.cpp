#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/setup/agent_block.hpp"
#include "socket_server/tools/setup/agent_setup.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/sandbox.hpp"

namespace zarn::socket_server::tools::setup {
namespace {

using zarn::testing::TempDir;

size_t occurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(WorkspaceSetup, RunTwiceKeepsTheUsersLinesAndOneBlock) {
  TempDir dir;
  const fs::path root = dir.path() / "shop";
  fs::create_directories(root / ".zarn");
  dir.write("shop/CLAUDE.md", "# Our rules\n\nAlways run the linter.\n");
  write_agent_setup_files(root);
  const std::string once = dir.read("shop/CLAUDE.md");
  dir.write("shop/CLAUDE.md", once + "\nA line added after setup.\n");
  const Json result = write_agent_setup_files(root);
  const std::string twice = dir.read("shop/CLAUDE.md");

  EXPECT_EQ(result["generated_files"], Json::parse(R"([".zarn/.gitattributes", "CLAUDE.md"])"));
  EXPECT_TRUE(twice.starts_with("# Our rules\n\nAlways run the linter.\n"));
  EXPECT_NE(twice.find("A line added after setup."), std::string::npos);
  EXPECT_EQ(occurrences(twice, kBlockStart), 1u);
  EXPECT_EQ(occurrences(twice, kBlockEnd), 1u);
  EXPECT_EQ(occurrences(twice, "# zarn - Code Intelligence for AI Agents"), 1u);
  EXPECT_NE(twice.find("semantic graph index of shop."), std::string::npos);
  EXPECT_EQ(dir.read("shop/.zarn/.gitattributes"), "index.db binary\nindex.db diff=sqlite3\n");
  // The hook installer's union merge of the manifest stays beside them.
  dir.write("shop/.zarn/.gitattributes", "manifest.json merge=union\n");
  write_agent_setup_files(root);
  EXPECT_EQ(dir.read("shop/.zarn/.gitattributes"),
            "manifest.json merge=union\nindex.db binary\nindex.db diff=sqlite3\n");
  EXPECT_EQ(result["agent_configs"]["windsurf"], "Use zarn MCP tools for context");
  EXPECT_EQ(result["workspace_json"]["name"], "shop");
  EXPECT_EQ(result["workspace_json"]["repos"][0]["languages"].size(), 12u);
}

TEST(WorkspaceSetup, WithoutZarnFolderOnlyTheInstructionsAreWritten) {
  TempDir dir;
  const Json result = write_agent_setup_files(dir.path());
  EXPECT_EQ(result["generated_files"], Json::parse(R"(["CLAUDE.md"])"));
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn"));
}

TEST(WorkspaceSetup, NameThatIsNotUtf8IsThisProject) {
  TempDir dir;
  const fs::path root = dir.path() / "caf\xe9";
  fs::create_directories(root);
  const Json result = write_agent_setup_files(root);
  EXPECT_EQ(result["workspace_json"]["name"], "this project");
  const std::string text = platform::read_file(root / "CLAUDE.md").value();
  EXPECT_NE(text.find("semantic graph index of this project."), std::string::npos);
}

// A cloned repository may put a device or a pipe under either name: reading it would never end.
TEST(WorkspaceSetup, LeavesAloneWhatIsNoRegularFile) {
  TempDir dir;
  fs::create_directories(dir.path() / ".zarn");
  fs::create_symlink("/dev/zero", dir.path() / "CLAUDE.md");
  ASSERT_EQ(mkfifo((dir.path() / ".zarn/.gitattributes").c_str(), 0600), 0);
  const Json result = write_agent_setup_files(dir.path());
  EXPECT_EQ(result["generated_files"], Json::array());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "CLAUDE.md"));
  EXPECT_TRUE(fs::is_fifo(dir.path() / ".zarn/.gitattributes"));
}

TEST(AgentBlock, ReplacesBlocksOfEarlierVersionsAndCollapsesDuplicates) {
  const std::string text =
      "intro\n<!-- zarn v3.1.9 -->\nold body\n<!-- /zarn -->\nmiddle\n<!-- zarn -->\nolder\n<!-- /zarn -->\n"
      "outro\n";
  EXPECT_EQ(place_agent_block(text, "new\n"),
            "intro\n<!-- zarn v3.2.0 -->\nnew\n<!-- /zarn -->\nmiddle\noutro\n");
  EXPECT_EQ(place_agent_block("", "new\n"), "<!-- zarn v3.2.0 -->\nnew\n<!-- /zarn -->\n");
}

}  // namespace
}  // namespace zarn::socket_server::tools::setup
