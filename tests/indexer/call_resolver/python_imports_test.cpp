// A Python name comes from its own file, its imports or the builtins: past the file a bare call reaches
// only what the file imports, whatever else of that name the tree defines, and a module's qualifier only
// what the module holds, its classes too.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "indexer/call_resolver/call_resolver.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

TEST_F(CallIndexTest, PythonCallsReachOnlyWhatTheFileImports) {
  repo.write("app.py",
             "from pkg import helper as h, Thing\nfrom lib import direct as d\nfrom lib import *\n"
             "from urllib.parse import unquote\nimport lib\n");
  repo.write("pkg/__init__.py", "from .impl import helper, Thing\n");
  repo.write("pkg/impl.py", "");
  repo.write("lib.py", "");
  add({make_node("app.py::run", "python", 6,
                 "def run():\n    h()\n    Thing()\n    d()\n    starred()\n    unquote('x')\n    stray()\n  "
                 "  lib.Model()\n"),
       make_node("pkg/__init__.py::VERSION", "python", 2, "VERSION = 1", "variable"),
       make_node("pkg/impl.py::helper", "python", 1, "def helper(): pass"),
       make_node("pkg/impl.py::Thing", "python", 2, "class Thing:\n    pass", "class"),
       make_node("lib.py::direct", "python", 1, "def direct(): pass"),
       make_node("lib.py::starred", "python", 2, "def starred(): pass"),
       make_node("lib.py::Model", "python", 3, "class Model:\n    pass", "class"),
       make_node("other.py::Model", "python", 5, "class Model:\n    pass", "class"),
       make_node("util.py::Model", "python", 1, "def Model(): pass"),
       // Namesakes the file never imports: the one a module outside the tree shadows, and a stray one.
       make_node("admin/utils.py::unquote", "python", 1, "def unquote(s): pass"),
       make_node("other.py::stray", "python", 1, "def stray(): pass")});
  // The package re-exports what its module defines; the file imports one name under another.
  link("pkg/__init__.py::VERSION", "pkg/impl.py::helper", "IMPORTS");
  link("pkg/__init__.py::VERSION", "pkg/impl.py::Thing", "IMPORTS");
  link("app.py::run", "lib.py::direct", "IMPORTS");

  CallResolver(db, repo.path()).run();
  std::vector<std::pair<std::string, double>> found;
  for (const auto& [from, to, type, line, confidence] : edges()) {
    if (from == "app.py::run") found.emplace_back(to, confidence);
  }
  const double imported = stored(0.9f);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, double>>{{"lib.py::Model", imported},
                                                                {"lib.py::direct", imported},
                                                                {"lib.py::starred", stored(0.6f)},
                                                                {"pkg/impl.py::Thing", imported},
                                                                {"pkg/impl.py::helper", imported}}));
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
