#include "main/hooks/read_hint.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "main/hooks/hint_index.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/hook_support.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

const Environment kNoEnv = [](std::string_view) { return std::optional<std::string>(); };

Json read_of(const std::string& file_path, std::optional<std::string> session = std::nullopt) {
  Json payload = {{"tool_name", "Read"}, {"tool_input", {{"file_path", file_path}}}};
  if (session) payload["session_id"] = *session;
  return payload;
}

// `src/big.py`: 200 lines whose two symbols' skeletons are far smaller than the file.
class ReadHint : public ::testing::Test {
protected:
  ReadHint() {
    file = repo.write("src/big.py", lines_of_text(200));
    index_symbol(repo.path(), "src/big.py", "first", 1, 100, "def first(): ...");
    index_symbol(repo.path(), "src/big.py", "second", 101, 200, "def second(): ...");
  }
  std::optional<Json> hint(const Json& payload) { return read_hint_input(payload, repo.path(), kNoEnv); }
  fs::path skeleton_file() const {
    return repo.path() / ".zarn" / "read-hints" / (fnv1a_name_hash("src/big.py") + ".py");
  }

  testing::TempDir repo;
  fs::path file;
};

TEST_F(ReadHint, PointsTheReadAtTheSkeletonOncePerSession) {
  const auto input = hint(read_of(file.string(), "s1"));
  ASSERT_TRUE(input);
  EXPECT_EQ(*input, (Json{{"file_path", skeleton_file().string()}}));
  EXPECT_EQ(repo.read(".zarn/read-hints/" + skeleton_file().filename().string()),
            "// zarn: this is the SKELETON of src/big.py — 2 symbols, 5 of 200 lines.\n"
            "// Bodies are hidden. Each `@start-end` is the real line range in src/big.py.\n"
            "// To read one body: Read src/big.py with offset=<start>, limit=<end-start+1>\n"
            "\n"
            "@1-100\ndef first(): ...\n\n@101-200\ndef second(): ...");
  EXPECT_TRUE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Read, "s1", "src/big.py")));

  EXPECT_FALSE(hint(read_of(file.string(), "s1")));
  EXPECT_TRUE(hint(read_of(file.string(), "s2")));
  // Without a session every read is pointed at the skeleton, and no marker is left.
  EXPECT_TRUE(hint(read_of(file.string())));
  EXPECT_TRUE(hint(read_of(file.string())));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(skeleton_file().parent_path())) ++entries;
  EXPECT_EQ(entries, 3u);
}

TEST_F(ReadHint, AFileEditedInTheSessionIsReadWhole) {
  write_hint_marker(repo.path(), hint_marker(repo.path(), HintFolder::Edit, "s1", "src/big.py"));
  EXPECT_FALSE(hint(read_of(file.string(), "s1")));
  EXPECT_FALSE(fs::exists(skeleton_file()));
}

TEST_F(ReadHint, OnlyWholeReadsOfTheReadTool) {
  Json offset_null = read_of("src/big.py");
  offset_null["tool_input"]["offset"] = nullptr;
  EXPECT_TRUE(hint(offset_null)) << "a relative path is taken from the root; a null offset reads whole";

  Json offset = read_of("src/big.py");
  offset["tool_input"]["offset"] = 10;
  Json limit = read_of("src/big.py");
  limit["tool_input"]["limit"] = "x";
  Json lower_case = read_of("src/big.py");
  lower_case["tool_name"] = "read";
  for (const Json& payload : {offset, limit, lower_case, read_of(""), Json{{"tool_name", "Read"}},
                              Json{{"tool_name", "Read"}, {"tool_input", {{"file_path", 5}}}},
                              Json{{"tool_name", "Read"}, {"tool_input", "src/big.py"}}, Json::array({1})}) {
    EXPECT_FALSE(hint(payload)) << payload.dump();
  }
}

TEST_F(ReadHint, ALargeContextReadsWhole) {
  const fs::path transcript = repo.write("t.jsonl", R"({"message":{"usage":{"input_tokens":100001}}})"
                                                    "\n");
  Json payload = read_of(file.string());
  payload["transcript_path"] = transcript.string();
  EXPECT_FALSE(hint(payload));
  const Environment wide_gate = [](std::string_view name) {
    return name == "ZARN_CONTEXT_GATE" ? std::optional<std::string>("200000") : std::nullopt;
  };
  EXPECT_TRUE(read_hint_input(payload, repo.path(), wide_gate));
}

TEST_F(ReadHint, AFileOutsideTheRootGoesByItsPathAsGiven) {
  testing::TempDir elsewhere;
  const fs::path outside = elsewhere.write("Makefile", lines_of_text(200));
  index_symbol(repo.path(), outside.string(), "all", 1, 200, "all:");
  const auto input = hint(read_of(outside.string()));
  ASSERT_TRUE(input);
  EXPECT_EQ(fs::path(input->at("file_path").get<std::string>()).filename(),
            fnv1a_name_hash(outside.string()) + ".txt");
}

}  // namespace
}  // namespace zarn::main::hooks
