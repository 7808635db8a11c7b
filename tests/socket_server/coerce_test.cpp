#include "socket_server/coerce.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"

namespace zarn::socket_server {
namespace {

struct CoerceCase {
  std::string_view tool;
  std::string_view params;
  std::string_view expected;
};

TEST(CoerceToolArgs, RewritesTheDeclaredKeysOnly) {
  const CoerceCase cases[] = {
      {"run_pipeline", R"({"include_tests":"true","max_tokens":"8000","repos":"web","task":"5"})",
       R"({"include_tests":true,"max_tokens":8000,"repos":["web"],"task":"5"})"},
      // Whole values are integers, 3.0 too; the tools read these keys as integers.
      {"get_context_capsule", R"({"max_tokens":"3.0","pivot_depth":"-2"})",
       R"({"max_tokens":3,"pivot_depth":-2})"},
      {"search_memory", R"({"max_results":"2.5","time_range_days":"abc"})",
       R"({"max_results":2.5,"time_range_days":"abc"})"},
      {"get_impact_graph", R"({"depth":"inf","cross_repo":"True"})", R"({"cross_repo":"True","depth":null})"},
      {"search_logic_flow", R"({"max_paths":"NaN","cross_repo":"false"})",
       R"({"cross_repo":false,"max_paths":null})"},
      {"search_logic_flow", R"({"max_paths":" 4","cross_repo":"1"})",
       R"({"cross_repo":"1","max_paths":" 4"})"},
      {"get_skeleton", R"({"files":"src/a.ts","depth":"3"})", R"({"depth":"3","files":["src/a.ts"]})"},
      {"get_session_context", R"({"types":["a"],"include_previous":true,"max_results":7})",
       R"({"include_previous":true,"max_results":7,"types":["a"]})"},
      {"save_observation", R"({"linked_symbols":5})", R"({"linked_symbols":5})"},
      {"run_pipelin", R"({"max_tokens":"8000"})", R"({"max_tokens":"8000"})"},
      {"run_pipeline", R"(["8000"])", R"(["8000"])"},
      {"run_pipeline", "null", "null"},
  };
  for (const CoerceCase& c : cases) {
    Json params = json::parse(c.params);
    coerce_tool_args(c.tool, params);
    EXPECT_EQ(params, json::parse(c.expected)) << c.tool << " " << c.params;
  }
  Json whole = json::parse(R"({"max_tokens":"8000"})");
  coerce_tool_args("run_pipeline", whole);
  EXPECT_TRUE(whole["max_tokens"].is_number_unsigned());
}

TEST(NormalizeFqn, DotsBecomeSeparatorsAfterTheFilePart) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"src/auth.ts::AuthService.validate", "src/auth.ts::AuthService::validate"},
      {"a.py::Outer.Inner.run", "a.py::Outer::Inner::run"},
      {"foo.bar", "foo.bar"},
      {"x.ts::A::b.c", "x.ts::A::b::c"},
      {"::a.b", "::a::b"},
      {"lib::x", "lib::x"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_fqn(input), expected) << input;
}

}  // namespace
}  // namespace zarn::socket_server
