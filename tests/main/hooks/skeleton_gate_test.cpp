#include "main/hooks/skeleton_gate.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/hooks/hint_index.hpp"
#include "main/hooks/hint_markers.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

// A repository of one indexed file, `src/big.ts`, whose lines are "abcd" (5 bytes each with the line feed).
struct IndexedRepo {
  testing::TempDir repo;
  fs::path file;

  // One symbol over the whole file whose skeleton, with its "@1-<lines>\n" position line, is `body_bytes`.
  void index_file(size_t lines, size_t body_bytes) {
    file = repo.write("src/big.ts", lines_of_text(lines));
    const std::string position = "@1-" + std::to_string(lines) + "\n";
    add_symbol("src/big.ts", "whole", 1, static_cast<uint32_t>(lines),
               std::string(body_bytes - position.size(), 'x'));
  }

  void add_symbol(const std::string& key, const std::string& name, uint32_t start, uint32_t end,
                  std::string skeleton) {
    index_symbol(repo.path(), key, name, start, end, std::move(skeleton));
  }

  bool qualifies(std::string_view session = "") {
    return qualifying_skeleton(repo.path(), file, "src/big.ts", session).has_value();
  }
};

class SkeletonGate : public ::testing::Test, protected IndexedRepo {};

TEST(SkeletonGateThresholds, LengthAndSaving) {
  struct Case {
    size_t lines, body_bytes;
    bool qualifies;
  };
  // 200 lines are 1000 bytes: a 400-byte skeleton saves exactly 60 %.
  for (const Case& c :
       {Case{200, 400, true}, Case{200, 401, false}, Case{150, 20, true}, Case{149, 20, false}}) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.body_bytes) + " bytes");
    IndexedRepo indexed;
    indexed.index_file(c.lines, c.body_bytes);
    EXPECT_EQ(indexed.qualifies(), c.qualifies);
  }
}

TEST_F(SkeletonGate, StandInJoinsTheSymbolsInLineOrder) {
  index_file(300, 20);
  add_symbol("src/big.ts", "later", 200, 210, "fn later()");
  const auto stand_in = qualifying_skeleton(repo.path(), file, "src/big.ts", "");
  ASSERT_TRUE(stand_in);
  EXPECT_EQ(stand_in->key_path, "src/big.ts");
  EXPECT_EQ(stand_in->body, "@1-300\n" + std::string(13, 'x') + "\n\n@200-210\nfn later()");
  EXPECT_EQ(stand_in->symbols, 2u);
  EXPECT_EQ(stand_in->file_lines, 300u);
  EXPECT_EQ(stand_in->skeleton_lines, 5u);
}

TEST_F(SkeletonGate, EitherMarkerOfTheSessionStopsIt) {
  index_file(300, 20);
  write_hint_marker(repo.path(), hint_marker(repo.path(), HintFolder::Read, "s1", "src/big.ts"));
  write_hint_marker(repo.path(), hint_marker(repo.path(), HintFolder::Edit, "s2", "src/big.ts"));
  EXPECT_FALSE(qualifies("s1"));
  EXPECT_FALSE(qualifies("s2"));
  EXPECT_TRUE(qualifies("s3"));
  EXPECT_TRUE(qualifies(""));
}

TEST_F(SkeletonGate, NothingToStandIn) {
  index_file(300, 20);
  EXPECT_FALSE(qualifying_skeleton(repo.path(), repo.path() / "src/missing.ts", "src/missing.ts", ""));
  // Indexed under another name, so the index holds no symbols of it.
  const fs::path copy = repo.write("src/copy.ts", repo.read("src/big.ts"));
  EXPECT_FALSE(qualifying_skeleton(repo.path(), copy, "src/copy.ts", ""));

  std::string latin1(2000, 'a');
  for (size_t i = 0; i < latin1.size(); i += 5) latin1[i] = '\n';
  latin1[1] = '\xe9';
  file = repo.write("src/big.ts", latin1);
  EXPECT_FALSE(qualifies());

  // Neither a folder nor a pipe nor a device is read.
  EXPECT_FALSE(qualifying_skeleton(repo.path(), repo.path() / "src", "src", ""));
  ASSERT_EQ(mkfifo((repo.path() / "src/pipe.ts").c_str(), 0600), 0);
  EXPECT_FALSE(qualifying_skeleton(repo.path(), repo.path() / "src/pipe.ts", "src/pipe.ts", ""));
  EXPECT_FALSE(qualifying_skeleton(repo.path(), "/dev/zero", "/dev/zero", ""));

  testing::TempDir unindexed;
  const fs::path other = unindexed.write("src/big.ts", repo.read("src/copy.ts"));
  EXPECT_FALSE(qualifying_skeleton(unindexed.path(), other, "src/big.ts", ""));
  EXPECT_FALSE(fs::exists(utils::index_db_path(unindexed.path())));
}

TEST_F(SkeletonGate, KeyPaths) {
  const fs::path root = repo.path();
  EXPECT_EQ(hint_key_path(root, root / "src/a.ts", "ignored"), "src/a.ts");
  EXPECT_EQ(hint_key_path(root, "/elsewhere/a.ts", "C:\\elsewhere\\a.ts"), "C:/elsewhere/a.ts");
  repo.write("src/a.ts", "x");
  EXPECT_EQ(hint_key_path(root, root / "src/../src/a.ts", "as typed"), "src/a.ts");
  // A link to the repository names the file by the canonical root's path.
  testing::TempDir links;
  fs::create_directory_symlink(root, links.path() / "repo");
  EXPECT_EQ(hint_key_path(root, links.path() / "repo/src/a.ts", "as typed"), "src/a.ts");
  EXPECT_EQ(hint_key_path(root, root / "src/\xff.ts", ""), "src/\xef\xbf\xbd.ts");
}

}  // namespace
}  // namespace zarn::main::hooks
