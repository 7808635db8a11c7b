// What setup-agents writes for the agents picked, driven without its menu.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "main/commands/setup_agents/agent_files.hpp"
#include "main/commands/setup_agents/agents.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/setup/agent_block.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::commands::setup_agents {
namespace {

using socket_server::tools::setup::kBlockEnd;
using socket_server::tools::setup::kBlockStart;
using ::testing::ElementsAre;
using zarn::testing::TempDir;

const std::string kBlock = std::string(kBlockStart) + "\n" + std::string(kRuleBody) + std::string(kBlockEnd);
constexpr std::string_view kProgram = "/opt/zarn/bin/zarn-core";

size_t agent(std::string_view label) {
  for (size_t i = 0; i < kAgents.size(); ++i)
    if (kAgents[i].label == label) return i;
  ADD_FAILURE() << "no agent " << label;
  return 0;
}

std::string slurp(const fs::path& path) {
  return platform::read_file(path).value_or("(missing)");
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A project and a home folder, and what setup said the last time it ran.
class Project {
public:
  Project() { fs::create_directories(project()); }

  fs::path project() const { return dir_.path() / "project"; }
  fs::path home() const { return dir_.path() / "home"; }
  fs::path write(std::string_view relative, std::string_view content) const {
    return dir_.write(std::string("project/") + std::string(relative), content);
  }
  std::string read(std::string_view relative) const {
    return dir_.read(std::string("project/") + std::string(relative));
  }

  std::vector<std::string_view> run(std::vector<size_t> chosen, bool with_home = true) {
    said.clear();
    const SetupTarget target{
        .root = project(), .program = kProgram, .home = with_home ? std::optional(home()) : std::nullopt};
    fs::create_directories(home());
    return configure_agents(target, chosen, [&](std::string_view line) { said += line; });
  }

  std::string said;

private:
  TempDir dir_;
};

Json entry_args(const fs::path& root) {
  return Json::array({"mcp", "--workspace", root.string()});
}

TEST(SetupAgents, EveryAgentInAFreshProject) {
  Project setup;
  std::vector<size_t> all;
  std::vector<std::string_view> labels;
  for (size_t i = 0; i < kAgents.size(); ++i) {
    all.push_back(i);
    labels.push_back(kAgents[i].label);
  }
  EXPECT_EQ(setup.run(all), labels);
  EXPECT_EQ(setup.said, "");

  for (const Agent& agent : kAgents) {
    if (agent.rule_file.ends_with(".json")) continue;
    EXPECT_EQ(setup.read(agent.rule_file), kBlock + "\n") << agent.rule_file;
  }
  EXPECT_EQ(setup.read(".continue/config.json"), "{}\n");
  EXPECT_EQ(setup.read(".vscode/mcp.json"), R"({
  "servers": {
    "zarn": {
      "args": [
        "mcp",
        "--workspace",
        ")" + setup.project().string() + R"("
      ],
      "command": "/opt/zarn/bin/zarn-core",
      "type": "stdio"
    }
  }
})");
  const Json args = entry_args(setup.project());
  const Json plain = {{"zarn", {{"command", kProgram}, {"args", args}}}};
  for (const char* file : {".cursor/mcp.json", ".trae/mcp.json", ".idx/mcp.json"})
    EXPECT_EQ(json::parse(setup.read(file)), Json({{"mcpServers", plain}})) << file;
  EXPECT_EQ(json::parse(setup.read(".zed/settings.json")),
            Json({{"context_servers", {{"zarn", {{"command", {{"path", kProgram}, {"args", args}}}}}}}}));
  EXPECT_EQ(json::parse(setup.read(".zcode/config.json")), Json({{"mcp", {{"servers", plain}}}}));
  EXPECT_EQ(json::parse(slurp(setup.home() / ".claude.json")), Json({{"mcpServers", plain}}));
  EXPECT_EQ(mode_of(setup.home() / ".claude.json"), 0600u);
  EXPECT_EQ(mode_of(setup.project() / ".cursor/mcp.json"), 0644u);
  EXPECT_FALSE(fs::exists(setup.project() / ".agents"));
}

TEST(SetupAgents, RuleFileKeepsTheUsersTextAndOneBlock) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"", kBlock + "\n"},
      {"# Notes\n", "# Notes\n\n" + kBlock + "\n"},
      {"# Notes", "# Notes\n\n" + kBlock + "\n"},
      {"intro\n<!-- zarn v1.0 -->\nold body\n<!-- /zarn -->\noutro\n", "intro\n\n" + kBlock + "\noutro\n"},
      {"<!-- zarn -->\nold body\n<!-- /zarn -->", kBlock + "\n"},
      // The user's text between two blocks stays; the second block goes.
      {"<!-- zarn v3.1.0 -->a<!-- /zarn -->\nmine\n<!-- zarn v3.1.0 -->b<!-- /zarn -->\n",
       kBlock + "\nmine\n"},
      // A start marker that lost its end is the user's text now, and so is all that follows it.
      {"keep\n<!-- zarn v3.2.0 -->\nnotes after it\n",
       "keep\n<!-- zarn v3.2.0 -->\nnotes after it\n\n" + kBlock + "\n"},
  };
  for (const Case& c : cases) {
    Project setup;
    setup.write("friday.md", c.before);
    setup.run({agent("Friday Code")});
    EXPECT_EQ(setup.read("friday.md"), c.after) << c.before;
    setup.run({agent("Friday Code")});
    EXPECT_EQ(setup.read("friday.md"), c.after) << "run twice: " << c.before;
  }
}

TEST(SetupAgents, AgentsSharingAFileLeaveOneBlock) {
  Project setup;
  setup.write("AGENTS.md", "# House rules\n");
  setup.run({agent("Codex (OpenAI)"), agent("Antigravity"), agent("ZCode")});
  setup.run({agent("Antigravity")});
  EXPECT_EQ(setup.read("AGENTS.md"), "# House rules\n\n" + kBlock + "\n");
}

TEST(SetupAgents, MergeKeepsWhatTheUserWrote) {
  Project setup;
  setup.write(".cursor/mcp.json", R"({"mcpServers": {
    "other": {"command": "other-server", "big": 18446744073709551615, "low": -9223372036854775808,
              "name": "h\u00e9llo ✓"},
    "zarn": {"command": "old", "args": ["x"], "env": {"TOKEN_FILE": "~/.t"}}},
  "theme": "dark"})");
  setup.run({agent("Cursor")});
  const std::string text = setup.read(".cursor/mcp.json");
  const Json merged = json::parse(text);
  EXPECT_EQ(merged["theme"], "dark");
  EXPECT_EQ(merged["mcpServers"]["other"]["command"], "other-server");
  EXPECT_EQ(merged["mcpServers"]["zarn"]["env"]["TOKEN_FILE"], "~/.t");
  EXPECT_EQ(merged["mcpServers"]["zarn"]["command"], kProgram);
  EXPECT_EQ(merged["mcpServers"]["zarn"]["args"], entry_args(setup.project()));
  EXPECT_NE(text.find("\"big\": 18446744073709551615"), std::string::npos) << text;
  EXPECT_NE(text.find("\"low\": -9223372036854775808"), std::string::npos) << text;
  EXPECT_NE(text.find("\"name\": \"héllo ✓\""), std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("{\n  \"mcpServers\": {\n    \"other\": {\n      \"big\""));
  EXPECT_TRUE(text.ends_with("\n  \"theme\": \"dark\"\n}"));
}

TEST(SetupAgents, McpFileThatIsNoJsonObjectIsLeftAlone) {
  const std::string unparsable[] = {
      "{\n  // my settings\n  \"theme\": \"dark\"\n}\n",
      "[1, 2]",
      "\"text\"",
      "{\"a\": 1, \"a\": 2}",
      "{\"name\": \"caf\xe9\"}",
      "{\"open\": ",
      // Too large for 64 bits: it would come back rounded.
      "{\"id\": 123456789012345678901234567890}",
      "{\"x\": 1e400}",
  };
  for (const std::string& text : unparsable) {
    Project setup;
    const fs::path file = setup.write(".zed/settings.json", text);
    EXPECT_THAT(setup.run({agent("Zed")}), ElementsAre("Zed")) << text;
    EXPECT_EQ(setup.read(".zed/settings.json"), text);
    EXPECT_EQ(setup.said,
              "  ! " + file.string() + " could not be parsed — left untouched, zarn MCP entry NOT written\n");
    EXPECT_EQ(setup.read(".zed/rules.md"), kBlock + "\n");
  }
}

TEST(SetupAgents, BlankMcpFileCountsAsEmpty) {
  Project setup;
  setup.write(".trae/mcp.json", " \n");
  setup.run({agent("Trae")});
  EXPECT_EQ(json::parse(setup.read(".trae/mcp.json"))["mcpServers"]["zarn"]["command"], kProgram);
  EXPECT_EQ(setup.said, "");
}

TEST(SetupAgents, WritesThroughLinksAndKeepsTheMode) {
  Project setup;
  const fs::path shared_rules = setup.write("../team/AGENTS.md", "# Shared\n");
  const fs::path shared_mcp = setup.write("../team/mcp.json", R"({"mcpServers":{"other":{"command":"o"}}})");
  fs::permissions(shared_rules, fs::perms(0600));
  fs::permissions(shared_mcp, fs::perms(0640));
  fs::create_directories(setup.project() / ".cursor");
  fs::create_symlink("../team/AGENTS.md", setup.project() / "AGENTS.md");
  fs::create_symlink("../../team/mcp.json", setup.project() / ".cursor/mcp.json");
  // A link to a file that is not there yet gets the file.
  fs::create_symlink("../team/friday.md", setup.project() / "friday.md");

  setup.run({agent("Codex (OpenAI)"), agent("Cursor"), agent("Friday Code")});

  EXPECT_TRUE(fs::is_symlink(setup.project() / "AGENTS.md"));
  EXPECT_TRUE(fs::is_symlink(setup.project() / ".cursor/mcp.json"));
  EXPECT_TRUE(fs::is_symlink(setup.project() / "friday.md"));
  EXPECT_EQ(slurp(shared_rules), "# Shared\n\n" + kBlock + "\n");
  EXPECT_EQ(json::parse(slurp(shared_mcp))["mcpServers"]["other"]["command"], "o");
  EXPECT_EQ(slurp(shared_rules.parent_path() / "friday.md"), kBlock + "\n");
  EXPECT_EQ(mode_of(shared_rules), 0600u);
  EXPECT_EQ(mode_of(shared_mcp), 0640u);
  EXPECT_EQ(mode_of(setup.project() / ".cursor/rules/zarn.mdc"), 0644u);
}

TEST(SetupAgents, ZCodeUsesTheSharedFileOnlyWhenItListsServers) {
  struct Case {
    const char* shared;  // `.agents/mcp.json`; null: none
    bool zcode_config;   // `.zcode/config.json` exists
    bool into_shared;
  };
  const Case cases[] = {
      {R"({"mcpServers":{"other":{"command":"o"}}})", false, true},
      {R"({"mcpServers":{"other":{"command":"o"}}})", true, false},
      {R"({"mcpServers":{}})", false, false},
      {R"({"mcpServers":[1]})", false, false},
      {"not json", false, false},
      {nullptr, false, false},
  };
  for (const Case& c : cases) {
    Project setup;
    if (c.shared) setup.write(".agents/mcp.json", c.shared);
    if (c.zcode_config) setup.write(".zcode/config.json", R"({"theme":"x"})");
    setup.run({agent("ZCode")});
    const std::string label = c.shared ? c.shared : "(none)";
    if (c.into_shared) {
      EXPECT_EQ(json::parse(setup.read(".agents/mcp.json"))["mcpServers"].size(), 2u) << label;
      EXPECT_FALSE(fs::exists(setup.project() / ".zcode/config.json")) << label;
    } else {
      if (c.shared) {
        EXPECT_EQ(setup.read(".agents/mcp.json"), c.shared) << label;
      }
      EXPECT_EQ(json::parse(setup.read(".zcode/config.json"))["mcp"]["servers"]["zarn"]["command"], kProgram)
          << label;
    }
  }
}

TEST(SetupAgents, FileWhereAFolderBelongs) {
  Project setup;
  setup.write(".cursor", "\n<!-- zarn v2.0.0 -->\nold\n<!-- /zarn -->\n\n");
  setup.write(".windsurf", "my notes\n<!-- zarn v3.2.0 -->\nold\n<!-- /zarn -->\n");
  setup.write(".kiro", "<!-- zarn v3.2.0 -->\nhalf a block\n");

  EXPECT_THAT(setup.run({agent("Cursor"), agent("Windsurf"), agent("Kiro"), agent("Friday Code")}),
              ElementsAre("Cursor", "Friday Code"));
  EXPECT_EQ(setup.read(".cursor/rules/zarn.mdc"), kBlock + "\n");
  EXPECT_EQ(setup.read(".windsurf"), "my notes\n<!-- zarn v3.2.0 -->\nold\n<!-- /zarn -->\n");
  EXPECT_EQ(setup.read(".kiro"), "<!-- zarn v3.2.0 -->\nhalf a block\n");
  EXPECT_EQ(
      setup.said,
      "  ! .windsurf is a file, but Windsurf expects a directory there — left untouched, Windsurf skipped\n"
      "  ! .kiro is a file, but Kiro expects a directory there — left untouched, Kiro skipped\n");
}

TEST(SetupAgents, ContinueKeepsItsConfigAndClaudeNeedsAHome) {
  Project setup;
  setup.write(".continue/config.json", "{\"models\": []}\n");
  EXPECT_THAT(setup.run({agent("Claude Code"), agent("Continue")}, false),
              ElementsAre("Claude Code", "Continue"));
  EXPECT_EQ(setup.read(".continue/config.json"), "{\"models\": []}\n");
  EXPECT_EQ(setup.read(".claude/CLAUDE.md"), kBlock + "\n");
  EXPECT_FALSE(fs::exists(setup.home() / ".claude.json"));
}

TEST(SetupAgents, UnreadableRuleFileFailsTheRun) {
  Project setup;
  fs::create_directories(setup.project() / "friday.md");
  EXPECT_THROW(setup.run({agent("Friday Code")}), Error);
}

}  // namespace
}  // namespace zarn::main::commands::setup_agents
