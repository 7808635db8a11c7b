#include <gtest/gtest.h>

#include <limits>

#include "base/error.hpp"
#include "base/json.hpp"
#include "mcp/capsule/records.hpp"

namespace zarn::mcp::capsule {
namespace {

TEST(CapsuleRequest, ReadsTheQueryAndTheOptionalMembers) {
  const CapsuleRequest bare = CapsuleRequest::deserialize(json::parse(R"({"query":"where is auth"})"));
  EXPECT_EQ(bare, CapsuleRequest{.query = "where is auth"});
  EXPECT_EQ(bare.skeleton_detail, "standard");

  const CapsuleRequest full = CapsuleRequest::deserialize(json::parse(R"({
    "query": "q", "repos": ["api"], "max_tokens": 1500, "pivot_depth": 1, "include_tests": true,
    "skeleton_detail": "minimal", "session_id": "s1", "prose_compression": "lite",
    "expansion_terms": ["login"], "unknown": 1})"));
  EXPECT_EQ(full.repos, std::vector<std::string>{"api"});
  EXPECT_EQ(full.max_tokens, 1500u);
  EXPECT_EQ(full.pivot_depth, 1u);
  EXPECT_TRUE(full.include_tests);
  EXPECT_EQ(full.skeleton_detail, "minimal");
  EXPECT_EQ(full.session_id, "s1");
  EXPECT_EQ(full.prose_compression, "lite");
  EXPECT_EQ(full.expansion_terms, std::vector<std::string>{"login"});

  // Null stands for absent.
  EXPECT_EQ(CapsuleRequest::deserialize(json::parse(R"({"query":"q","max_tokens":null,"repos":null})")),
            CapsuleRequest{.query = "q"});
}

TEST(CapsuleRequest, MissingOrMistypedMembersAreErrors) {
  for (const char* text :
       {R"({})", R"({"query":5})", R"({"query":"q","max_tokens":-1})", R"({"query":"q","max_tokens":"many"})",
        R"({"query":"q","repos":"api"})", R"(["q"])"}) {
    EXPECT_THROW(CapsuleRequest::deserialize(json::parse(text)), Error) << text;
  }
  try {
    CapsuleRequest::deserialize(json::parse("{}"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(e.message().find("query"), std::string::npos) << e.message();
  }
}

TEST(ContextCapsule, ValueHasEveryPartAndThePivotKeysAgentsRead) {
  ContextCapsule capsule;
  capsule.pivots.push_back({.repo = "primary",
                            .file_path = "src/a.py",
                            .start_line = 3,
                            .end_line = 9,
                            .content = "def a(): pass",
                            .why = "exact symbol match \"a\"",
                            .relevance_score = 0.1f});
  capsule.supporting.push_back(
      {.repo = "primary", .file_path = "src/b.py", .skeleton = "def b()", .relationship = "CALLS (depth 1)"});
  capsule.rules.push_back(
      {.rule_text = "use x", .confidence = std::numeric_limits<double>::infinity(), .scope_pattern = "src"});
  capsule.token_budget = {.total = 8000, .used = 10, .saved = 90, .saving_pct = 90.0f};
  capsule.intent = "explore";
  const Json value = capsule.to_value();

  EXPECT_EQ(value["pivots"][0], json::parse(R"({"repo":"primary","file_path":"src/a.py","start_line":3,
    "end_line":9,"content":"def a(): pass","why":"exact symbol match \"a\"","relevance_score":0.1})"));
  EXPECT_EQ(value["supporting"][0]["relationship"], "CALLS (depth 1)");
  EXPECT_EQ(value["supporting"][0]["cross_repo"], false);
  EXPECT_TRUE(value["rules"][0]["confidence"].is_null());
  EXPECT_EQ(value["token_budget"]["saved"], 90);
  EXPECT_TRUE(value["feedback_hint"].is_null());
  EXPECT_EQ(value["intent"], "explore");
  for (const char* key : {"memories", "ambiguities", "graph_stats"}) EXPECT_TRUE(value.contains(key)) << key;
}

}  // namespace
}  // namespace zarn::mcp::capsule
