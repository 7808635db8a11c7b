#include "main/hooks/hook_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

Environment gate_env(std::optional<std::string> value) {
  return [value](std::string_view name) -> std::optional<std::string> {
    return name == "ZARN_CONTEXT_GATE" ? value : std::nullopt;
  };
}

TEST(HookSupport, SessionIdsCannotLeaveTheMarkerFolder) {
  EXPECT_EQ(sanitize_session_id("abc-1.2_X"), "abc-1.2_X");
  EXPECT_EQ(sanitize_session_id("../../x"), ".._.._x");
  EXPECT_EQ(sanitize_session_id(".."), "__");
  EXPECT_EQ(sanitize_session_id("a/b\\c\0d"), "a_b_c");
  EXPECT_EQ(sanitize_session_id(std::string_view("a\0b", 3)), "a_b");
  EXPECT_EQ(sanitize_session_id("é"), "__");
}

TEST(HookSupport, Hashes) {
  EXPECT_EQ(fnv1a_name_hash(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a_name_hash("a"), "af63dc4c8601ec8c");
}

TEST(HookSupport, ContextGateReadsTheLastUsageFromTheEnd) {
  testing::TempDir dir;
  const auto transcript = dir.path() / "t.jsonl";
  {
    std::ofstream out(transcript);
    out << R"({"message":{"usage":{"input_tokens":900000}}})"
        << "\n";
    // Long filler pushes the decisive line across a block boundary.
    for (int i = 0; i < 5000; ++i) out << R"({"type":"filler","text":")" << std::string(40, 'x') << "\"}\n";
    out << R"({"message":{"usage":{"input_tokens":100,"cache_read_input_tokens":50000}}})"
        << "\n";
    out << "not json\n"
        << R"({"message":{"usage":{"input_tokens":0}}})"
        << "\n";
  }
  const Json payload = {{"transcript_path", transcript.string()}};
  EXPECT_TRUE(context_gate_exceeded(payload, 40000, gate_env(std::nullopt)));
  EXPECT_FALSE(context_gate_exceeded(payload, 60000, gate_env(std::nullopt)));
  EXPECT_FALSE(context_gate_exceeded(payload, 40000, gate_env("0")));
  EXPECT_TRUE(context_gate_exceeded(payload, 40000, gate_env(" +100000 ")));
  EXPECT_FALSE(context_gate_exceeded(payload, 40000, gate_env("200000")));
  EXPECT_TRUE(context_gate_exceeded(payload, 40000, gate_env("junk")));
  EXPECT_FALSE(context_gate_exceeded(Json{{"transcript_path", 3}}, 1, gate_env(std::nullopt)));
  EXPECT_FALSE(context_gate_exceeded(Json{{"transcript_path", "/nonexistent"}}, 1, gate_env(std::nullopt)));
}

}  // namespace
}  // namespace zarn::main::hooks
