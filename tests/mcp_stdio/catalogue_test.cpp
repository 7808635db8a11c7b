// The announced tools: which set the switch selects, and the written form of the schemas agents read.

#include "mcp_stdio/catalogue/catalogue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/env_override.hpp"

namespace zarn::mcp_stdio {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> names(const std::vector<McpToolDefinition>& tools) {
  std::vector<std::string> out;
  for (const McpToolDefinition& tool : tools) out.push_back(tool.name);
  return out;
}

const McpToolDefinition& find(const std::vector<McpToolDefinition>& tools, std::string_view name) {
  for (const McpToolDefinition& tool : tools) {
    if (tool.name == name) return tool;
  }
  throw std::runtime_error("no tool " + std::string(name));
}

TEST(ToolCatalogue, TheSwitchSelectsAllFifteenOnlyForItsOnWords) {
  struct Case {
    std::optional<std::string> value;
    size_t count;
  };
  const Case cases[] = {{std::nullopt, 4},     {"", 4},        {"0", 4},   {"2", 4},
                        {"true!", 4},          {"enabled", 4}, {"y", 4},   {"\xff", 4},
                        {" TRUE\t", 15},       {"Yes", 15},    {"ON", 15}, {"1", 15},
                        {"\u00a0on\u2003", 15}};
  for (const Case& c : cases) {
    testing::EnvOverride all("ZARN_ALL_TOOLS", c.value);
    EXPECT_EQ(list_tools().size(), c.count) << (c.value ? "'" + *c.value + "'" : "unset");
  }
}

TEST(ToolCatalogue, TheDefaultSetIsFourCompactEntriesInCatalogueOrder) {
  testing::EnvOverride all("ZARN_ALL_TOOLS", std::nullopt);
  const auto tools = list_tools();
  EXPECT_THAT(names(tools), ElementsAre("run_pipeline", "verify_done", "get_skeleton", "expand_zarn_ref"));
  EXPECT_EQ(
      json::compact(find(tools, "run_pipeline").input_schema),
      R"({"properties":{"preset":{"enum":["auto","explore","modify","debug","refactor"],"type":"string"},)"
      R"("task":{"description":"The task, anchored on real identifiers or paths","type":"string"}},)"
      R"("required":["task"],"type":"object"})");
  EXPECT_EQ(json::compact(find(tools, "get_skeleton").input_schema),
            R"({"properties":{"detail":{"enum":["minimal","standard","detailed"],"type":"string"},)"
            R"("files":{"items":{"type":"string"},"type":"array"}},"required":["files"],"type":"object"})");
  EXPECT_EQ(
      json::compact(tools_to_value(tools)[3]),
      R"({"description":"Fetch the code behind a [V-REF:xxxx] marker left in compressed context - or )"
      R"(just Read the file.","inputSchema":{"properties":{"hash":{"type":"string"}},"required":["hash"],)"
      R"("type":"object"},"name":"expand_zarn_ref"})");
}

TEST(ToolCatalogue, FullSchemasCarryNestedItemsAndTheirRequiredLists) {
  const auto tools = tool_definitions();
  ASSERT_EQ(tools.size(), 15u);
  EXPECT_EQ(tools.front().name, "run_pipeline");
  EXPECT_EQ(tools.back().name, "submit_lsp_edges");
  EXPECT_FALSE(find(tools, "verify_done").input_schema.contains("required"));
  EXPECT_EQ(find(tools, "index_status").input_schema["required"], Json::array());
  EXPECT_EQ(json::compact(find(tools, "run_pipeline").input_schema["properties"]["steps"]["items"]),
            R"({"properties":{"params":{"type":"object"},"tool":{"enum":["capsule","impact","flow",)"
            R"("skeleton","memory_search","save_observation"],"type":"string"}},"required":["tool"],)"
            R"("type":"object"})");
  EXPECT_EQ(json::compact(find(tools, "get_session_context").input_schema["properties"]["types"]),
            R"({"description":"Filter by observation type","items":{"enum":["tool_call","insight",)"
            R"("decision","error","manual"],"type":"string"},"type":"array"})");
  EXPECT_EQ(find(tools, "search_logic_flow").input_schema["required"], Json::array({"start", "end"}));
  EXPECT_EQ(find(tools, "search_memory").input_schema["properties"]["time_range_days"]["type"], "number");
  EXPECT_EQ(find(tools, "submit_lsp_edges").input_schema["properties"]["edges"]["items"]["required"],
            Json::array({"source_fqn", "target_fqn"}));
}

}  // namespace
}  // namespace zarn::mcp_stdio
