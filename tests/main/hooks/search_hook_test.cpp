#include "main/hooks/search_hook.hpp"

#include <gtest/gtest.h>

namespace zarn::main::hooks {
namespace {

using Texts = std::vector<std::string>;

TEST(SearchHook, ReadsTheSymbolsAndFiltersOfARecursiveSearch) {
  struct Case {
    std::string_view command;
    Texts symbols;
    Texts extensions;
    std::string under;
  };
  const Case cases[] = {
      {"rg foo", {"foo"}, {}, ""},
      {"grep -rn foo .", {"foo"}, {}, ""},
      {"grep -nr foo .", {"foo"}, {}, ""},
      {"grep -R foo", {"foo"}, {}, ""},
      {"/usr/bin/rg _init", {"_init"}, {}, ""},
      {"egrep -r größe src", {"größe"}, {}, "src"},
      {"grep -r \"foo\\|bar\\|foo\" .", {"foo", "bar"}, {}, ""},
      {"grep -rn foo src/a.rs", {"foo"}, {}, "src/a.rs"},
      // Quotes group as the shell groups them.
      {"grep -rn name \"sub dir\"", {"name"}, {}, "sub dir"},
      {"grep -rn foo --include=\"*.py\" 'a b/c'\\ d", {"foo"}, {"py"}, "a b/c d"},
      {"rg foo --glob='*.ts' --include=*.{rs,ts} --include=Makefile", {"foo"}, {"ts", "Makefile"}, ""},
      {"grep -rn \"parse_args\\|ParseArgs\" --include=*.rs src", {"parse_args", "ParseArgs"}, {"rs"}, "src"},
      // Later stages that only read the search's lines keep the rewrite; the scans stop at the "|".
      {"rg foo | head -5", {"foo"}, {}, ""},
      {"rg foo | sort -u | uniq -c | tail -n +2 | cat", {"foo"}, {}, ""},
  };
  for (const Case& c : cases) {
    std::optional<SearchRequest> request = read_search_request(c.command);
    if (c.symbols.empty()) {
      EXPECT_FALSE(request) << c.command;
      continue;
    }
    ASSERT_TRUE(request) << c.command;
    EXPECT_EQ(request->symbols, c.symbols) << c.command;
    EXPECT_EQ(request->extensions, c.extensions) << c.command;
    EXPECT_EQ(request->under, c.under) << c.command;
  }
}

TEST(SearchHook, LeavesAloneWhatTheRewriteCouldChange) {
  for (std::string_view command :
       {"", "   ", "ls -la", "rg.exe foo", "grep -n foo .", "grep --recursive foo .", "rg", "rg -n",
        // not identifiers
        "rg ab", "rg 2fa", "rg foo-bar", "rg \"foo|bar\"", "grep -r 'foo\\|x' .", "grep -r -A 3 foo .",
        // outside the repository
        "grep -rn foo /usr/src", "grep -rn foo ~/src", "grep -rn foo src /etc",
        // other commands that would be skipped with the search, or lose their meaning in the group
        "rg foo > out.txt", "rg foo < notes.txt", "grep -r foo <<< text", "cd src && rg foo", "rg foo; ls",
        "rg foo `id`", "rg foo $(pwd)", "rg foo & touch x", "rg foo || touch x", "rg foo\ntouch x",
        "rg foo # why", "rg foo \\", "rg -l foo | xargs sed -i s/a/b/", "rg foo | wc -l", "rg foo | tee out",
        "rg foo |", "rg foo | head -n x", "rg foo | sort -o out", "rg foo | sort --output=out",
        "rg foo | sort -c", "rg foo | uniq - out", "rg foo | cat other"}) {
    EXPECT_FALSE(read_search_request(command)) << command;
  }
}

TEST(SearchHook, RewritesToTheAnswerFirstAndTheSearchUnchangedAfter) {
  const SearchRequest request{
      .symbols = {"parse_args", "ParseArgs"}, .extensions = {"rs"}, .under = "my src"};
  EXPECT_EQ(answer_arguments(request), (Texts{"answer", "--require-all", "parse_args", "ParseArgs", "--ext",
                                              "rs", "--under", "my src"}));
  EXPECT_EQ(rewritten_search(request, "/opt/zarn tools/zarn-core", " grep -rn x"),
            "'/opt/zarn tools/zarn-core' answer --require-all parse_args ParseArgs --ext rs --under 'my src' "
            "|| {  grep -rn x ; }");
}

}  // namespace
}  // namespace zarn::main::hooks
