#include "main/hooks/hint_markers.hpp"

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

TEST(HintMarkers, StayInTheirFolderAndAreWrittenOnce) {
  testing::TempDir repo;
  fs::create_directories(repo.path() / ".git");
  const fs::path marker = hint_marker(repo.path(), HintFolder::Edit, "../../x", "src/a.ts");
  EXPECT_EQ(marker.parent_path(), repo.path() / ".zarn" / "edit-hints");
  EXPECT_EQ(marker.filename().string().substr(0, 8), ".._.._x-");
  EXPECT_FALSE(hint_marker_exists(marker));
  write_hint_marker(repo.path(), marker);
  write_hint_marker(repo.path(), marker);
  EXPECT_TRUE(hint_marker_exists(marker));
  EXPECT_EQ(fs::file_size(marker), 0u);
  // Another session, folder or subject is another marker.
  EXPECT_FALSE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Edit, "s", "src/a.ts")));
  EXPECT_FALSE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Read, "../../x", "src/a.ts")));
  EXPECT_FALSE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Edit, "../../x", "src/b.ts")));
}

TEST(HintMarkers, AnUnwritableFolderIsIgnored) {
  testing::TempDir repo;
  repo.write(".zarn", "a file where the folder should be");
  const fs::path marker = hint_marker(repo.path(), HintFolder::Search, "s", "terms");
  write_hint_marker(repo.path(), marker);
  EXPECT_FALSE(hint_marker_exists(marker));
}

TEST(HintMarkers, AFolderThatIsNoRepositoryGetsNoZarnFolder) {
  testing::TempDir folder;
  fs::create_directories(folder.path() / ".git");
  fs::create_directories(folder.path() / "sub");
  const fs::path sub = folder.path() / "sub";
  write_hint_marker(sub, hint_marker(sub, HintFolder::Edit, "s", "a.ts"));
  EXPECT_FALSE(fs::exists(sub / ".zarn"));
}

}  // namespace
}  // namespace zarn::main::hooks
