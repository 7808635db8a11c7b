// What reads like a call but reaches nothing of the repository: builtins and conversions, names the body
// binds, nested declaration heads, modules the index does not hold, and the languages' own methods.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "indexer/call_resolver/call_resolver.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

// The targets of the CALLS edges out of `source`, in fqn order.
std::vector<std::string> targets_of(const std::vector<EdgeRow>& rows, std::string_view source) {
  std::vector<std::string> found;
  for (const auto& [from, to, type, line, confidence] : rows) {
    if (from == source) found.push_back(to);
  }
  return found;
}

TEST_F(CallIndexTest, GoBuiltinsConversionsAndOtherPackagesAreNoCalls) {
  add({make_node("app/run.go::Run", "go", 3,
                 "func Run(p *T, n int) {\n\tq := uintptr(p)\n\tb := make([]byte, int32(n))\n"
                 "\tb = append(b, 1)\n\tclose(ch)\n\thelper(q)\n\tdistant()\n\tClose()\n\tn(1)\n}"),
       make_node("app/help.go::helper", "go", 1, "func helper(q uintptr) {}"),
       make_node("lib/help.go::helper", "go", 1, "func helper(q uintptr) {}"),
       make_node("lib/far.go::distant", "go", 1, "func distant() {}"),
       make_node("app/file.go::File::Close", "go", 1, "func (f *File) Close() {}", "method"),
       make_node("debug/table.go::LineTable::uintptr", "go", 1, "func (t *LineTable) uintptr(b []byte) {}",
                 "method"),
       make_node("math/nat.go::nat::make", "go", 1, "func (z nat) make(n int) nat {}", "method"),
       make_node("app/hook.c::n", "c", 1, "void n(int x) {}")});

  CallResolver(db).run();
  // Only the function of the caller's own package: no builtin, method, other package or other language.
  EXPECT_EQ(targets_of(edges(), "app/run.go::Run"), std::vector<std::string>{"app/help.go::helper"});
}

// A file built for one system calls the package's function for that system or for every system; a file
// of every system calls the one built here.
TEST_F(CallIndexTest, GoBareCallsKeepToTheCallersSystem) {
  const std::string body = "func Open() {\n\terrnoErr(e)\n}";
  add({make_node("sys/zsys_freebsd_arm64.go::Open", "go", 5, body),
       make_node("sys/zsys_windows.go::Open", "go", 5, body), make_node("sys/open.go::Open", "go", 5, body),
       make_node("sys/sys_unix.go::errnoErr", "go", 1, "func errnoErr(e Errno) error {}"),
       make_node("sys/tables_js.go::errnoErr", "go", 1, "func errnoErr(e Errno) error {}"),
       make_node("sys/sys_windows.go::errnoErr", "go", 1, "func errnoErr(e Errno) error {}")});

  CallResolver(db).run();
  const std::vector<EdgeRow> rows = edges();
  EXPECT_EQ(targets_of(rows, "sys/zsys_freebsd_arm64.go::Open"),
            std::vector<std::string>{"sys/sys_unix.go::errnoErr"});
  EXPECT_EQ(targets_of(rows, "sys/zsys_windows.go::Open"),
            std::vector<std::string>{"sys/sys_windows.go::errnoErr"});
  // A file of every system reaches the variant built on this machine, a unix one.
  EXPECT_EQ(targets_of(rows, "sys/open.go::Open"), std::vector<std::string>{"sys/sys_unix.go::errnoErr"});
}

// The caller's file is on disk, so that its imports tell package qualifiers from receivers.
TEST_F(CallIndexTest, GoCallsThroughPackagesReachOnlyThatPackage) {
  repo.write("go.mod", "module example.com/m\n");
  repo.write("util/u.go", "package util\n");
  repo.write("app/main.go",
             "package main\n\n/*\nconst char *name(void);\n*/\nimport \"C\"\nimport "
             "(\n\t\"errors\"\n\t\"unsafe\"\n\tu \"example.com/m/util\"\n"
             "\t\"example.com/m/other\"\n)\n\nfunc main() {}\n");
  add({make_node("app/main.go::main", "go", 11,
                 "func main() {\n\terrors.New(\"x\")\n\tp := unsafe.Pointer(nil)\n\tu.Do()\n"
                 "\tu.Stray()\n\tother.Missing()\n\tv.Pointer()\n}"),
       make_node("lib/errs.go::New", "go", 1, "func New(s string) error {}"),
       make_node("reflect/v.go::Value::Pointer", "go", 1, "func (v Value) Pointer() uintptr {}", "method"),
       make_node("util/u.go::Do", "go", 2, "func Do() {}"),
       make_node("lib/do.go::Do", "go", 1, "func Do() {}"),
       make_node("lib/stray.go::Stray", "go", 1, "func Stray() {}"),
       make_node("lib/missing.go::Missing", "go", 1, "func Missing() {}")});

  CallResolver(db, repo.path()).run();
  // `u.Do` is the imported package's although another package has a `Do` too; `v` is no package, and
  // nothing says which type's `Pointer` it calls.
  EXPECT_EQ(targets_of(edges(), "app/main.go::main"), std::vector<std::string>{"util/u.go::Do"});
}

TEST_F(CallIndexTest, PythonLocalsNestedHeadsAndOutsideModulesAreNoCalls) {
  repo.write("pkg/sub.py", "");
  repo.write("lib.py", "");
  repo.write("app.py",
             "import pytz\nfrom pkg import sub\nfrom collections import (\n    OrderedDict as OD,\n)\n"
             "from lib import get_template\n");
  add({make_node(
           "app.py::outer", "python", 7,
           "def outer(callback, *items, key=None):\n    def inner(x):\n        return x\n"
           "    fn = build()\n    for a, b in items:\n        a()\n    callback(1)\n    inner(2)\n"
           "    fn()\n    key()\n    pytz.timezone('x')\n    sub.go()\n    sub.other()\n"
           "    OD.fromkeys([])\n    options.setdefault('a', 1)\n    registry.register()\n    render()\n"
           "    outer(1)\n"),
       make_node("lib.py::build", "python", 1, "def build(): pass"),
       make_node("lib.py::callback", "python", 2, "def callback(x): pass"),
       make_node("lib.py::inner", "python", 3, "def inner(x): pass"),
       make_node("lib.py::fn", "python", 4, "def fn(): pass"),
       make_node("lib.py::a", "python", 5, "def a(): pass"),
       make_node("lib.py::key", "python", 6, "def key(): pass"),
       make_node("lib.py::timezone", "python", 7, "def timezone(name): pass"),
       make_node("pkg/sub.py::go", "python", 1, "def go(): pass"),
       make_node("lib.py::other", "python", 8, "def other(): pass"),
       make_node("lib.py::fromkeys", "python", 9, "def fromkeys(k): pass"),
       make_node("lib.py::Registry::setdefault", "python", 10, "def setdefault(self, k, v): pass", "method"),
       make_node("lib.py::Registry::register", "python", 11, "def register(self): pass", "method"),
       make_node("app.py::Widget::render", "python", 30, "def render(self): pass", "method"),
       // A method calling the function of its own name, which the file imports: the call reaches the
       // function, not a method.
       make_node("app.py::Renderer::get_template", "python", 40,
                 "def get_template(self, name):\n    return get_template(name)", "method"),
       make_node("app.py::Other::get_template", "python", 45, "def get_template(self, name): pass", "method"),
       make_node("lib.py::get_template", "python", 12, "def get_template(name): pass")});

  CallResolver(db, repo.path()).run();
  // `outer(1)` is recursion.
  EXPECT_EQ(targets_of(edges(), "app.py::outer"),
            (std::vector<std::string>{"app.py::outer", "pkg/sub.py::go"}));
  EXPECT_EQ(targets_of(edges(), "app.py::Renderer::get_template"),
            std::vector<std::string>{"lib.py::get_template"});
}

TEST_F(CallIndexTest, ScriptLocalsMethodShorthandsAndOwnMethodsAreNoCalls) {
  repo.write("src/app.ts",
             "import * as path from 'path';\nimport Store from './store';\n"
             "import { map, filter as keep, type Opts } from 'lodash';\n");
  repo.write("src/store.ts", "");
  add({make_node(
           "src/app.ts::setup", "typescript", 3,
           "function setup(handler, { onDone }) {\n  const proxy = {\n    get(target, prop) {\n"
           "      return target[prop];\n    },\n    has(key: string): boolean {\n      return true;\n    "
           "},\n  };\n  const { check, [0]: x } = rules;\n"
           "  function local(q) { return q; }\n  const run = (job) => job();\n  handler();\n  onDone();\n"
           "  check();\n  local(1);\n  cache.delete(key);\n  path.join('a');\n  Store.load();\n"
           "  widget.render();\n  start();\n  map(rules);\n  keep(rules);\n}"),
       make_node("src/lib.ts::get", "typescript", 1, "function get(a, b) {}"),
       make_node("src/lib.ts::has", "typescript", 11, "function has(k) {}"),
       make_node("src/lib.ts::handler", "typescript", 2, "function handler() {}"),
       make_node("src/lib.ts::onDone", "typescript", 3, "function onDone() {}"),
       make_node("src/lib.ts::check", "typescript", 4, "function check() {}"),
       make_node("src/lib.ts::local", "typescript", 5, "function local(q) {}"),
       make_node("src/lib.ts::job", "typescript", 6, "function job() {}"),
       make_node("src/lib.ts::Cache::delete", "typescript", 7, "delete(k) {}", "method"),
       make_node("src/lib.ts::Paths::join", "typescript", 8, "join(a) {}", "method"),
       make_node("src/store.ts::Store::load", "typescript", 1, "load() {}", "method"),
       // The one `render` of the tree, but nothing says `widget` is one of its class.
       make_node("src/lib.ts::Widget::render", "typescript", 10, "render() {}", "method"),
       make_node("src/lib.ts::start", "typescript", 9, "function start() {}"),
       // Namesakes of what the file imports from a package outside the tree.
       make_node("src/lib.ts::map", "typescript", 12, "function map(xs) {}"),
       make_node("src/lib.ts::keep", "typescript", 13, "function keep(xs) {}")});

  CallResolver(db, repo.path()).run();
  EXPECT_EQ(targets_of(edges(), "src/app.ts::setup"),
            (std::vector<std::string>{"src/lib.ts::start", "src/store.ts::Store::load"}));
}

// A script's bare call is a keyword, a global of the language, or a function the scope binds: never a
// method, which only `this.` reaches. Other languages' builtin names are ordinary function names here.
TEST_F(CallIndexTest, ScriptBareCallsReachFunctionsAndNoGlobalsOrMethods) {
  add({make_node("src/app.ts::Panel::draw", "typescript", 3,
                 "draw(copy, key) {\n  set(copy, key, 1);\n  format(key);\n  parseInt(key);\n"
                 "  const seen = new Set();\n  save();\n  paint();\n}",
                 "method"),
       make_node("src/app.ts::Panel::paint", "typescript", 12, "paint() {}", "method"),
       make_node("src/common.ts::set", "typescript", 1, "function set(t, k, v) {}"),
       make_node("src/common.ts::format", "typescript", 5, "function format(s) {}"),
       make_node("src/common.ts::parseInt", "typescript", 9, "function parseInt(s) {}"),
       make_node("src/common.ts::Set", "typescript", 12, "function Set() {}"),
       make_node("src/store.ts::Store::save", "typescript", 1, "save() {}", "method")});

  CallResolver(db).run();
  EXPECT_EQ(targets_of(edges(), "src/app.ts::Panel::draw"),
            (std::vector<std::string>{"src/common.ts::format", "src/common.ts::set"}));
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
