#include "main/hooks/edit_hint.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "main/commands/fake_daemon.hpp"
#include "main/hooks/hint_markers.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

constexpr std::string_view kTail = " — verify these still hold before you finish.";

Json dependent(std::string file, Json line) {
  return {{"file", std::move(file)}, {"line", std::move(line)}};
}

TEST(EditHintText, ListsTheFirstDependentsAndTests) {
  Json six = Json::array();
  for (int i = 1; i <= 6; ++i) six.push_back(dependent("f" + std::to_string(i) + ".rs", i * 10));
  const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
      {{{"dependents", six}, {"tests", {"t1.rs", "t2.rs"}}},
       "zarn: references src/a.rs: f1.rs:10, f2.rs:20, f3.rs:30, f4.rs:40 (+2 more) | tests covering it: "
       "t1.rs, "
       "t2.rs"},
      // No line, or none a signed 64-bit number can hold, lists the file alone; no text file drops the entry,
      // which still counts among the four and among those not shown.
      {{{"dependents",
         {dependent("a.rs", nullptr), Json{{"file", "b.rs"}}, Json{{"line", 3}}, dependent("c.rs", 1.5),
          dependent("d.rs", 18446744073709551615ULL), dependent("e.rs", -1)}}},
       "zarn: references src/a.rs: a.rs, b.rs, c.rs (+3 more)"},
      {{{"tests", {"t.rs"}}, {"dependents", "junk"}}, "zarn: tests covering it: t.rs"},
      {{{"tests", {1, nullptr, Json::object(), "late.rs"}}, {"dependents", {dependent("x.rs", 2)}}},
       "zarn: references src/a.rs: x.rs:2"},
      {{{"dependents", {Json{{"line", 1}}, 5}}, {"tests", {false}}}, std::nullopt},
      {{{"dependents", Json::array()}, {"tests", Json::array()}}, std::nullopt},
      {Json("not an object"), std::nullopt},
  };
  for (const auto& [reply, text] : cases) {
    EXPECT_EQ(edit_hint_text("src/a.rs", reply),
              text ? std::optional(*text + std::string(kTail)) : std::nullopt)
        << reply.dump();
  }
}

Json edit_of(std::string tool, std::string file, std::optional<std::string> session = std::nullopt) {
  Json payload = {{"tool_name", std::move(tool)}, {"tool_input", {{"file_path", std::move(file)}}}};
  if (session) payload["session_id"] = *session;
  return payload;
}

Environment bash_edits(std::optional<std::string> value) {
  return [value](std::string_view name) {
    return name == "ZARN_EDIT_HINT_BASH" ? value : std::optional<std::string>();
  };
}

class EditHint : public ::testing::Test {
protected:
  // A workspace already: hooks keep markers nowhere else.
  EditHint() {
    fs::create_directories(repo.path() / ".zarn");
    fs::create_directories(utils::daemon_pipe_name(repo.path()).parent_path());
  }
  std::optional<std::string> hint(const Json& payload, const Environment& env = bash_edits(std::nullopt)) {
    return edit_hint_message(payload, repo.path(), env);
  }
  bool marked(std::string_view session, std::string_view key) {
    return hint_marker_exists(hint_marker(repo.path(), HintFolder::Edit, session, key));
  }

  zarn::testing::TempDir repo;
};

TEST_F(EditHint, AsksTheDaemonOncePerSessionAndFile) {
  const testing::FakeDaemon daemon(
      utils::daemon_pipe_name(repo.path()),
      json::compact(Json{{"type", "response"}, {"result", {{"tests", {"a_test.rs"}}}}}));
  const std::string expected = "zarn: tests covering it: a_test.rs" + std::string(kTail);
  EXPECT_EQ(hint(edit_of("Edit", (repo.path() / "src/a.rs").string(), "s1")), expected);
  EXPECT_TRUE(marked("s1", "src/a.rs"));
  EXPECT_EQ(hint(edit_of("Write", "src/a.rs", "s1")), std::nullopt) << "the same file, named relatively";
  EXPECT_EQ(hint(edit_of("NotebookEdit", "src/b.rs", "s1")), expected);
  EXPECT_EQ(hint(edit_of("Edit", "src/a.rs")), expected);
  EXPECT_EQ(hint(edit_of("Edit", "src/a.rs")), expected);

  Json bash = {{"tool_name", "Bash"}, {"tool_input", {{"command", "sed -i s/a/b/ src/c.rs"}}}};
  EXPECT_EQ(hint(bash, bash_edits("1")), expected);
  for (const char* setting : {"true", "1 ", ""}) EXPECT_EQ(hint(bash, bash_edits(setting)), std::nullopt);
  EXPECT_EQ(hint(bash), std::nullopt);
  bash["tool_input"]["command"] = "cat src/c.rs";
  EXPECT_EQ(hint(bash, bash_edits("1")), std::nullopt);
}

TEST_F(EditHint, WithoutADaemonTheEditIsStillMarked) {
  EXPECT_EQ(hint(edit_of("Edit", "src/a.rs", "../../x")), std::nullopt);
  EXPECT_TRUE(marked("../../x", "src/a.rs"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(repo.path())) ++entries;
  EXPECT_EQ(entries, 3u) << ".zarn, its edit-hints and the one marker";

  for (const Json& payload :
       {edit_of("Read", "src/a.rs", "s"), edit_of("edit", "src/a.rs", "s"),
        Json{{"tool_name", "NotebookEdit"}, {"session_id", "s"}}, edit_of("Edit", "", "s")}) {
    EXPECT_EQ(hint(payload), std::nullopt) << payload.dump();
  }
  EXPECT_FALSE(marked("s", "src/a.rs"));
  EXPECT_FALSE(marked("s", ""));
}

TEST_F(EditHint, ADaemonErrorIsSilent) {
  const testing::FakeDaemon daemon(utils::daemon_pipe_name(repo.path()),
                                   R"({"type":"error","message":"busy"})");
  EXPECT_EQ(hint(edit_of("Edit", "src/a.rs")), std::nullopt);
}

}  // namespace
}  // namespace zarn::main::hooks
