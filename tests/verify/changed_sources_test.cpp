#include "verify/changed_sources.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/git_repo.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(ChangedSources, RemovedSymbolsAreNamesGoneFromTheWorkingTree) {
  testing::GitRepo repo;
  repo.write("a.ts",
             "export function parse_header() {}\nexport function formatRow() {}\nexport function run() {}\n");
  repo.write("b.ts", "export function formatRow() {}\n");
  repo.commit("first");
  repo.write("a.ts", "export function parse_head() {}\n");
  repo.write("b.ts", "");
  repo.write("new.ts", "export function fresh() {}\n");
  const ChangedFiles changes{.changed = {"a.ts", "b.ts", "new.ts"}, .untracked = {"new.ts"}, .deleted = {}};
  std::vector<ParseErrorEntry> parse_errors;
  const std::vector<ChangedSource> sources =
      read_changed_sources(repo.path(), changes.changed, changes, parse_errors);
  EXPECT_THAT(parse_errors, IsEmpty());
  // "run" is too short to tell anything; "formatRow" left both files and is kept with the first.
  EXPECT_THAT(removed_symbols(sources), ElementsAre(Pair("formatRow", "a.ts"), Pair("parse_header", "a.ts")));
}

}  // namespace
}  // namespace zarn::verify
