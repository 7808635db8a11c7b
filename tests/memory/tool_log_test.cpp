// The tool-call log: stored parameters, masked and bounded; the row; the targets read from parameters.
#include "memory/tool_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json.hpp"
#include "memory/capture_targets.hpp"
#include "memory/memory_fixture.hpp"

namespace zarn::memory {
namespace {

using testing::count;
using testing::text_of;

const std::string kToken = "ghp_" + std::string("A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8");

// {"q":"<filler>"} of exactly `bytes` bytes of compact JSON.
Json params_of_size(size_t bytes, std::string_view tail = "") {
  const size_t frame = std::string(R"({"q":""})").size();
  return Json{{"q", std::string(bytes - frame - tail.size(), 'x') + std::string(tail)}};
}

TEST(SummarizeParams, CompactSortedJson) {
  EXPECT_EQ(summarize_params(json::parse(R"({ "b": [1, 2], "a": {"d": true, "c": null} })")),
            R"({"a":{"c":null,"d":true},"b":[1,2]})");
}

TEST(SummarizeParams, CutsOnACharacterBoundaryAndCountsBytes) {
  EXPECT_EQ(summarize_params(params_of_size(kMaxParamsBytes)),
            json::compact(params_of_size(kMaxParamsBytes)));

  const std::string long_text = json::compact(params_of_size(kMaxParamsBytes + 1));
  EXPECT_EQ(summarize_params(params_of_size(kMaxParamsBytes + 1)),
            long_text.substr(0, kMaxParamsBytes) + "...[+1 chars]");

  // "€" takes bytes 2047 to 2049: it goes whole, with the closing quote and brace.
  const Json euro = params_of_size(kMaxParamsBytes + 3, "€");
  EXPECT_EQ(summarize_params(euro), json::compact(euro).substr(0, kMaxParamsBytes - 2) + "...[+5 chars]");
}

TEST(SummarizeParams, MasksBeforeCutting) {
  const std::string masked = summarize_params(Json{{"token", kToken}});
  EXPECT_EQ(masked.find(kToken), std::string::npos) << masked;

  // Long before masking, short after it: stored whole.
  const Json padded{{"a", kToken}, {"b", std::string(kMaxParamsBytes - 30, 'x')}};
  ASSERT_GT(json::compact(padded).size(), kMaxParamsBytes);
  EXPECT_EQ(summarize_params(padded).find("...[+"), std::string::npos);
}

class ToolLogTest : public testing::MemoryTest {};

TEST_F(ToolLogTest, InsertsOneRowStampedNow) {
  insert_tool_call(db,
                   ToolCallEntry{.session_id = "s1",
                                 .tool_name = "get_context_capsule",
                                 .target_fqn = "why does " + kToken + " fail",
                                 .target_file = "src/a.py",
                                 .params_json = "{}",
                                 .duration_ms = 12,
                                 .repo_alias = "web"},
                   500);
  EXPECT_EQ(text_of(db,
                    "SELECT session_id || '|' || (agent_id IS NULL) || '|' || tool_name || '|' || "
                    "target_file || '|' || params_json || '|' || (result_summary IS NULL) || '|' || "
                    "duration_ms || '|' || created_at || '|' || repo_alias FROM tool_call_log"),
            "s1|1|get_context_capsule|src/a.py|{}|1|12|500|web");
  const std::string target = text_of(db, "SELECT target_fqn FROM tool_call_log");
  EXPECT_EQ(target.find(kToken), std::string::npos) << target;
  EXPECT_EQ(target.rfind("why does ", 0), 0u);
}

TEST(CaptureTargets, ReadTheTargetAndItsFile) {
  struct Case {
    const char* tool;
    const char* params;
    std::optional<std::string> target, file;
  };
  const Case cases[] = {
      {"get_skeleton", R"({"files":["src/a::b.py","c.py"]})", "src/a::b.py", "src/a::b.py"},
      {"get_skeleton", R"({"files":[]})", std::nullopt, std::nullopt},
      {"get_skeleton", R"({"files":[{"path":"a.py"}]})", std::nullopt, std::nullopt},
      {"get_skeleton", R"({"files":"a.py"})", std::nullopt, std::nullopt},
      {"get_impact_graph", R"({"symbol_fqn":"src/a.ts::A::b"})", "src/a.ts::A::b", "src/a.ts"},
      {"search_logic_flow", R"({"start":"main","end":"x"})", "main", "main"},
      {"get_context_capsule", R"({"query":"how are tokens refreshed"})", "how are tokens refreshed",
       "how are tokens refreshed"},
      {"search_memory", R"({"query":"db::open"})", "db::open", std::nullopt},
      {"save_observation", R"({"linked_symbols":["a.py::f"]})", "a.py::f", std::nullopt},
      {"save_observation", R"({"linked_symbols":[3,"a.py::f"]})", std::nullopt, std::nullopt},
      {"get_impact_graph", R"({"symbol_fqn":5})", std::nullopt, std::nullopt},
      {"get_impact_graph", R"(["src/a.ts::A"])", std::nullopt, std::nullopt},
      {"get_impact_graph", "{}", std::nullopt, std::nullopt},
      {"run_pipeline", R"({"task":"a.py::f"})", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Json params = json::parse(c.params);
    EXPECT_EQ(tool_call_target(c.tool, params), c.target) << c.tool << " " << c.params;
    EXPECT_EQ(tool_call_target_file(c.tool, params), c.file) << c.tool << " " << c.params;
  }
}

TEST(CaptureTargets, ShortNameDropsTheFile) {
  EXPECT_EQ(symbol_short_name("src/a.ts::Widget::render"), "Widget::render");
  EXPECT_EQ(symbol_short_name("src/util/io.ts"), "io.ts");
  EXPECT_EQ(symbol_short_name("src/a.ts::ns/inner"), "inner");
  EXPECT_EQ(symbol_short_name("plain"), "plain");
}

}  // namespace
}  // namespace zarn::memory
