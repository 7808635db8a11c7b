#include <gtest/gtest.h>

#include "db/graph_db/graph_db.hpp"
#include "indexer/symbol_resolver.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::symbol_resolver {
namespace {

using hints::ProjectHints;
using testing::TempDir;

struct Case {
  std::string_view name;
  std::vector<std::string_view> files;  // a trailing "/" makes a folder
  std::string_view module;
  std::string_view from;
  std::string_view expected;  // root-relative; "-" for nothing
  ProjectHints hints = {};
  std::string_view go_mod = {};
};

std::string relative_answer(const std::optional<fs::path>& found, const fs::path& root) {
  return found ? found->lexically_relative(root).generic_string() : "-";
}

// Every case, with its importing file in place, through the plain function and, twice, through a
// resolver's memo.
void check(const std::vector<Case>& cases) {
  TempDir index;
  const db::GraphDb db = db::GraphDb::open(index.path() / "index.db");
  for (const Case& c : cases) {
    TempDir root;
    root.write(c.from, "x");
    for (std::string_view file : c.files) {
      if (file.ends_with('/')) {
        fs::create_directories(root.path() / file);
      } else {
        root.write(file, "x");
      }
    }
    if (!c.go_mod.empty()) root.write("go.mod", c.go_mod);
    EXPECT_EQ(relative_answer(resolve_module_path(root.path(), c.hints, c.module, c.from), root.path()),
              c.expected)
        << c.name;
    const SymbolResolver resolver(root.path(), c.hints, db);
    for (int round = 0; round < 2; ++round)
      EXPECT_EQ(relative_answer(resolver.module_path(c.module, c.from), root.path()), c.expected) << c.name;
  }
}

ProjectHints aliases(std::map<std::string, std::vector<std::string>> map) {
  return ProjectHints{.path_aliases = std::move(map)};
}
ProjectHints packages(std::map<std::string, std::string> map) {
  return ProjectHints{.project_packages = std::move(map)};
}

TEST(ModulePath, Python) {
  check({
      {"source folder", {"src/pkg/mod.py"}, "pkg.mod", "app/main.py", "src/pkg/mod.py"},
      {"root first", {"src/pkg/mod.py", "pkg/mod/__init__.py"}, "pkg.mod", "a.py", "pkg/mod/__init__.py"},
      {"file before package", {"pkg/mod.py", "pkg/mod/__init__.py"}, "pkg.mod", "a.py", "pkg/mod.py"},
      {"relative, two up",
       {"a/util/__init__.py", "util.py", "a/b/util.py"},
       "..util",
       "a/b/c.py",
       "a/util/__init__.py"},
      {"relative looks nowhere else", {"util.py", "src/util.py"}, "..util", "a/b/c.py", "-"},
      {"the package itself", {"pkg/__init__.py"}, ".", "pkg/a.py", "pkg/__init__.py"},
      {"final even when an alias fits",
       {"other/lib.py"},
       "lib",
       "x.py",
       "-",
       aliases({{"lib", {"other/lib.py"}}})},
  });
}

TEST(ModulePath, LanguagesOfTheTable) {
  check({
      {"go module prefix, a package folder beside a file of its name",
       {"pkg/util.go", "pkg/util/x.go"},
       "example.com/app/pkg/util",
       "cmd/main.go",
       "pkg/util",
       {},
       "// app\nmodule example.com/app\n\ngo 1.21\n"},
      {"go module's root package",
       {"app.go"},
       "example.com/app",
       "cmd/main.go",
       ".",
       {},
       "module example.com/app\n"},
      {"go standard library in a module, beside its namesakes",
       {"errors.go", "errors/x.go"},
       "errors",
       "main.go",
       "-",
       {},
       "module example.com/app\n"},
      {"go package path that is only a file",
       {"pkg/util.go"},
       "example.com/app/pkg/util",
       "main.go",
       "-",
       {},
       "module example.com/app\n"},
      {"go vendored package",
       {"vendor/golang.org/x/text/x.go"},
       "golang.org/x/text",
       "main.go",
       "vendor/golang.org/x/text",
       {},
       "module example.com/app\n"},
      {"go standard library tree, a folder beside a file of its name",
       {"os/exec.go", "os/exec/exec.go"},
       "os/exec",
       "net/http/client.go",
       "os/exec",
       {},
       "module std\n"},
      {"go package folder",
       {"pkg/util/x.go"},
       "example.com/app/pkg/util",
       "cmd/main.go",
       "pkg/util",
       {},
       "  module \"example.com/app\"  \n"},
      {"go without go.mod", {"pkg/util/x.go"}, "example.com/app/pkg/util", "main.go", "-"},
      {"rust beside the importer",
       {"src/net/wire.rs"},
       "crate::net::wire::Client",
       "src/main.rs",
       "src/net/wire.rs"},
      {"rust whole path first",
       {"net/wire.rs", "net/wire/Client/lib.rs"},
       "crate::net::wire::Client",
       "src/main.rs",
       "net/wire/Client/lib.rs"},
      {"rust mod.rs", {"net/wire/mod.rs"}, "self::net::wire", "main.rs", "net/wire/mod.rs"},
      {"java source marker",
       {"app/src/main/java/com/acme/util/Strings.java"},
       "com.acme.util.Strings;",
       "app/src/main/java/com/acme/Main.java",
       "app/src/main/java/com/acme/util/Strings.java"},
      {"php conventional folder",
       {"src/App/Models/User.php"},
       "App\\Models\\User",
       "index.php",
       "src/App/Models/User.php"},
      {"lua init file", {"lib/net/init.lua"}, "net", "main.lua", "lib/net/init.lua"},
      {"r upper-case suffix first", {"R/x.R", "R/x.r"}, "x", "R/main.r", "R/x.R"},
      {"upper-case key is no row", {"x.R"}, "x", "main.R", "-"},
  });
}

// The go.mod nearest above the importing file decides, as in a repository of several modules.
TEST(ModulePath, GoNestedModule) {
  TempDir root;
  root.write("go.mod", "module example.com/app\n");
  root.write("tools/go.mod", "module example.com/tools\n");
  root.write("tools/lint/lint.go", "x");
  root.write("tools/cmd/main.go", "x");
  root.write("lint/lint.go", "x");
  const hints::ProjectHints none;
  const auto answer = [&](std::string_view module, std::string_view from) {
    return relative_answer(resolve_module_path(root.path(), none, module, from), root.path());
  };
  EXPECT_EQ(answer("example.com/tools/lint", "tools/cmd/main.go"), "tools/lint");
  EXPECT_EQ(answer("example.com/app/lint", "tools/cmd/main.go"), "-");
  EXPECT_EQ(answer("example.com/app/lint", "main.go"), "lint");
}

TEST(ModulePath, GoModDirective) {
  TempDir dir;
  const struct {
    const char* text;
    std::optional<std::string> path;
  } cases[] = {
      {"// the standard library\nmodule std\n\ngo 1.19\n", "std"},
      {"module \"example.com/quoted\"\n", "example.com/quoted"},
      {"  module\texample.com/tabbed  \r\n", "example.com/tabbed"},
      {"modules example.com/no\ngo 1.19\n", std::nullopt},
      {"module\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(go_module_path(dir.write("go.mod", c.text)), c.path) << c.text;
  }
  EXPECT_EQ(go_module_path(dir.path() / "absent/go.mod"), std::nullopt);
}

TEST(ModulePath, RelativeSpecifiers) {
  check({
      {"typescript before javascript",
       {"src/ui/button.ts", "src/ui/button.js"},
       "./button.js",
       "src/ui/index.ts",
       "src/ui/button.ts"},
      {"folder index, not the folder",
       {"src/components/index.ts"},
       "./components",
       "src/app.ts",
       "src/components/index.ts"},
      {"parent normalised", {"lib/x.ts"}, "../lib/./x", "src/app.ts", "lib/x.ts"},
      {"no fall-back to aliases",
       {"src/missing.ts"},
       "./missing",
       "app.ts",
       "-",
       aliases({{"./missing", {"src/missing"}}})},
  });
}

TEST(ModulePath, AliasesAndPackages) {
  check({
      {"alias through the suffixes",
       {"src/lib/x.tsx"},
       "~/lib/x",
       "a.ts",
       "src/lib/x.tsx",
       aliases({{"~/*", {"src/*"}}})},
      {"longest alias first",
       {"a/ui/x.ts", "b/x.ts"},
       "@/ui/x",
       "a.ts",
       "b/x.ts",
       aliases({{"@/*", {"a/*"}}, {"@/ui/*", {"b/*"}}})},
      {"an alias that finds nothing does not stop",
       {"src/x.ts"},
       "~/x",
       "a.ts",
       "src/x.ts",
       aliases({{"~/x", {"nowhere/*"}}, {"~/*", {"gone/*", "src/*"}}})},
      {"exact alias",
       {"conf/main.ts"},
       "config",
       "a.ts",
       "conf/main.ts",
       aliases({{"config", {"conf/main.ts"}}})},
      {"alias stem without a slash",
       {"src/utils.ts"},
       "@utils",
       "a.ts",
       "src/utils.ts",
       aliases({{"@/*", {"src/*"}}})},
      {"scoped package",
       {"packages/name/util/index.ts"},
       "@scope/name/util",
       "a.ts",
       "packages/name/util/index.ts",
       packages({{"@scope/name", "packages/name"}})},
      {"workspace member by its bare name, sources in src/",
       {"packages/ui/src/index.ts"},
       "@acme/ui",
       "apps/web/main.ts",
       "packages/ui/src/index.ts",
       packages({{"@acme/ui", "packages/ui"}})},
      {"dotted package",
       {"libs/shared/models.py"},
       "shared.models",
       "a.ts",
       "libs/shared/models.py",
       packages({{"shared", "libs/shared"}})},
      {"rust-style package path",
       {"crates/core/src/lib.rs"},
       "core::src",
       "a.ts",
       "crates/core/src/lib.rs",
       packages({{"core", "crates/core"}})},
      {"bare package without hints", {"react/index.ts"}, "react", "a.ts", "-"},
      {"unknown package", {"react/index.ts"}, "react", "a.ts", "-", packages({{"vue", "vue"}})},
  });
}

TEST(ModulePath, CIncludesAreNormalised) {
  check({
      {"beside the includer first",
       {"src/util/log.h", "util/log.h"},
       "util/log.h",
       "src/main.c",
       "src/util/log.h"},
      {"then the root", {"util/log.h"}, "util/log.h", "src/main.c", "util/log.h"},
      {"then the include folders", {"include/inc.h"}, "./inc.h", "main.cpp", "include/inc.h"},
      {"a parent include", {"u.h"}, "../u.h", "src/main.c", "u.h"},
      {"a parent include from deeper", {"src/u.h"}, "../../src/./u.h", "src/a/main.cc", "src/u.h"},
      {"no other stage", {"src/x.ts"}, "./src/x", "main.c", "-"},
  });
}

TEST(ModulePath, ProbeModuleFileTriesTheSuffixesInOrder) {
  TempDir root;
  root.write("x.tsx", "");
  root.write("x/index.ts", "");
  root.write("y/index.js", "");
  root.write("y/index.tsx", "");
  EXPECT_EQ(probe_module_file(root.path() / "x"), root.path() / "x.tsx");
  EXPECT_EQ(probe_module_file(root.path() / "y"), root.path() / "y/index.js");
  EXPECT_EQ(probe_module_file(root.path() / "x.tsx"), root.path() / "x.tsx");
  EXPECT_EQ(probe_module_file(root.path() / "z"), std::nullopt);
}

TEST(ModulePath, ReplaceWithChar) {
  EXPECT_EQ(replace_with_char("a::b::c", "::", '/'), "a/b/c");
  EXPECT_EQ(replace_with_char("aaa", "aa", 'x'), "xa");
  EXPECT_EQ(replace_with_char("abc", "", 'x'), "abc");
}

}  // namespace
}  // namespace zarn::indexer::symbol_resolver
