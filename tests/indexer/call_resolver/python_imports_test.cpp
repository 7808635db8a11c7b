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

// A module-level instance types its receiver: assigned in the file, imported from the module that assigns
// it, or through a package's `__init__.py` that re-exports it; a parameter of that name shadows it, and a
// typed receiver reaches its method even where a builtin shares the name.
TEST_F(CallIndexTest, PythonModuleInstancesTypeTheirCalls) {
  repo.write("tags.py",
             "from reg import apps\nfrom pkg import signal\nregister = Library()\n"
             "def run():\n    register.tag()\n    apps.get_model()\n    signal.send()\n"
             "def shadowed(register):\n    register.tag()\n");
  repo.write("reg.py", "apps = Apps(installed=None)\n");
  repo.write("pkg/__init__.py", "from .signals import signal\n");
  repo.write("pkg/signals.py", "signal = Signal()\n");
  repo.write("lib.py", "");
  add({make_node("tags.py::run", "python", 4,
                 "def run():\n    register.tag()\n    apps.get_model()\n    signal.send()"),
       make_node("tags.py::shadowed", "python", 8, "def shadowed(register):\n    register.tag()"),
       make_node("lib.py::Library", "python", 1, "class Library:\n    def tag(self): pass", "class"),
       make_node("lib.py::Library::tag", "python", 2, "def tag(self): pass", "method"),
       make_node("lib.py::Other", "python", 3, "class Other:\n    def tag(self): pass", "class"),
       make_node("lib.py::Other::tag", "python", 4, "def tag(self): pass", "method"),
       make_node("reg.py::Apps", "python", 2, "class Apps:\n    def get_model(self): pass", "class"),
       make_node("reg.py::Apps::get_model", "python", 3, "def get_model(self): pass", "method"),
       make_node("x.py::Other::get_model", "python", 3, "def get_model(self): pass", "method"),
       make_node("pkg/signals.py::Signal", "python", 2, "class Signal:\n    def send(self): pass", "class"),
       make_node("pkg/signals.py::Signal::send", "python", 3, "def send(self): pass", "method"),
       make_node("x.py::Mail::send", "python", 5, "def send(self): pass", "method"),
       make_node("fmt.py::Formatter", "python", 1, "class Formatter:\n    def format(self, f): pass",
                 "class"),
       make_node("fmt.py::Formatter::format", "python", 2, "def format(self, f): pass", "method"),
       make_node("fmt.py::time_format", "python", 5,
                 "def time_format(value, f):\n    df = Formatter(value)\n    return df.format(f)"),
       make_node("x.py::Mail::format", "python", 6, "def format(self, f): pass", "method")});

  CallResolver(db, repo.path()).run();
  std::vector<std::string> found;
  for (const auto& [from, to, type, line, confidence] : edges()) found.push_back(from + " -> " + to);
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "fmt.py::time_format -> fmt.py::Formatter",
                "fmt.py::time_format -> fmt.py::Formatter::format", "tags.py::run -> lib.py::Library::tag",
                "tags.py::run -> pkg/signals.py::Signal::send", "tags.py::run -> reg.py::Apps::get_model"}));
}

// Python scoping makes a call of a callable's own name from its body recursion: `self.m()` and `cls.m()`
// in `m` and a module function's bare call of itself; a method's bare call of its own name reaches no
// method, and a body that imports a name calls what it imports, not the file's namesake.
TEST_F(CallIndexTest, PythonRecursionIsAnEdge) {
  repo.write("r.py",
             "def pformat(obj):\n    from pprint import pformat, saferepr\n    return pformat(obj)\n"
             "def connect():\n    from mail import get_connection\n    return get_connection()\n");
  repo.write("mail.py", "");
  add({make_node("r.py::connect", "python", 23,
                 "def connect():\n    from mail import get_connection\n    return get_connection()"),
       make_node("r.py::get_connection", "python", 30, "def get_connection(): pass"),
       make_node("mail.py::get_connection", "python", 1, "def get_connection(): pass"),
       make_node("r.py::walk", "python", 1, "def walk(node):\n    for c in node:\n        walk(c)"),
       make_node("r.py::C", "python", 4, "class C:\n    pass", "class"),
       make_node("r.py::C::clear", "python", 5,
                 "def clear(self, d):\n        self.clear(d)\n        clear(d)", "method"),
       make_node("r.py::pformat", "python", 20,
                 "def pformat(obj):\n    from pprint import pformat, saferepr\n    return pformat(obj)"),
       make_node("r.py::C::count", "python", 9, "def count(cls, d):\n        return cls.count(d) + 1",
                 "method")});

  CallResolver(db, repo.path()).run();
  EXPECT_EQ(edges(),
            (std::vector<EdgeRow>{{"r.py::C::clear", "r.py::C::clear", "CALLS", 6, stored(0.95f)},
                                  {"r.py::C::count", "r.py::C::count", "CALLS", 10, stored(0.95f)},
                                  {"r.py::connect", "mail.py::get_connection", "CALLS", 25, stored(0.9f)},
                                  {"r.py::walk", "r.py::walk", "CALLS", 3, stored(0.75f)}}));
}

// Reading a property runs its getter: `self.name` reaches the property of the class or of a parent, the
// getter rather than its setter; a cached property (whose function runs at the first read alone), a plain
// attribute, a method passed uncalled and an assignment reach none.
TEST_F(CallIndexTest, PythonPropertyReadsCallTheGetter) {
  const std::string base =
      "class Base:\n    @property\n    def size(self):\n        return 1\n\n    @size.setter\n"
      "    def size(self, v):\n        pass\n\n    @functools.cached_property\n    def errors(self):\n"
      "        return []\n\n    def handle(self):\n        pass\n";
  add({make_node("p.py::Base", "python", 1, base, "class"),
       make_node("p.py::Base::size", "python", 3, "def size(self):\n        return 1", "method"),
       make_node("p.py::Base::size#L7", "python", 7, "def size(self, v):\n        pass", "method"),
       make_node("p.py::Base::errors", "python", 11, "def errors(self):\n        return []", "method"),
       make_node("p.py::Base::handle", "python", 14, "def handle(self):\n        pass", "method"),
       make_node("p.py::Form", "python", 20, "class Form(Base):\n    def clean(self):\n        pass",
                 "class"),
       make_node("p.py::Form::clean", "python", 21,
                 "def clean(self):\n        n = self.size + len(self.errors)\n        self.size = n\n"
                 "        run(callback=self.handle, data=self.data)",
                 "method")});

  CallResolver(db, repo.path()).run();
  std::vector<EdgeRow> from_clean;
  for (const EdgeRow& edge : edges()) {
    if (std::get<0>(edge) == "p.py::Form::clean") from_clean.push_back(edge);
  }
  EXPECT_EQ(from_clean,
            (std::vector<EdgeRow>{{"p.py::Form::clean", "p.py::Base::size", "CALLS", 22, stored(0.8f)}}));
}

// A Python class's base is the class its file imports by that name, or that the module its qualifier
// names defines, however many classes elsewhere share the name; a base from outside the tree is none.
TEST_F(CallIndexTest, PythonBasesComeThroughImports) {
  repo.write("sql/where.py",
             "from utils import tree\nfrom backends.base import Introspection\nfrom abc import Spec\n");
  repo.write("utils/tree.py", "");
  repo.write("backends/base.py", "");
  std::vector<db::Node> nodes{
      make_node("sql/where.py::WhereNode", "python", 4, "class WhereNode(tree.Node):\n    pass", "class"),
      make_node("sql/where.py::WhereNode::push", "python", 5, "def push(self):\n        self.add()",
                "method"),
      make_node("sql/where.py::MyIntro", "python", 8, "class MyIntro(Introspection, Spec):\n    pass",
                "class"),
      make_node("sql/where.py::MyIntro::run", "python", 9,
                "def run(self):\n        self.engine()\n        self.check()", "method")};
  for (std::string file : {"utils/tree.py", "a.py", "b.py", "c.py"}) {
    nodes.push_back(make_node(file + "::Node", "python", 1, "class Node:\n    pass", "class"));
    nodes.push_back(make_node(file + "::Node::add", "python", 2, "def add(self): pass", "method"));
  }
  for (std::string file : {"backends/base.py", "a.py", "b.py", "c.py"}) {
    nodes.push_back(
        make_node(file + "::Introspection", "python", 5, "class Introspection:\n    pass", "class"));
    nodes.push_back(
        make_node(file + "::Introspection::engine", "python", 6, "def engine(self): pass", "method"));
  }
  nodes.push_back(make_node("x.py::Spec", "python", 1, "class Spec:\n    pass", "class"));
  nodes.push_back(make_node("x.py::Spec::check", "python", 2, "def check(self): pass", "method"));
  add(nodes);

  CallResolver(db, repo.path()).run();
  std::vector<std::string> found;
  for (const auto& [from, to, type, line, confidence] : edges()) found.push_back(from + " -> " + to);
  EXPECT_EQ(found,
            (std::vector<std::string>{"sql/where.py::MyIntro::run -> backends/base.py::Introspection::engine",
                                      "sql/where.py::WhereNode::push -> utils/tree.py::Node::add"}));
}

// A quoted annotation names its type as an unquoted one does; a string elsewhere names nothing.
TEST_F(CallIndexTest, PythonQuotedAnnotationsTypeTheirNames) {
  add({make_node("p.py::Parser::parse", "python", 1,
                 "def parse(self, stream: \"lexer.TokenStream\", other, names={\"k\": 'Other'}):\n"
                 "    stream.expect()\n    other.expect()",
                 "method"),
       make_node("lexer.py::TokenStream", "python", 1, "class TokenStream:\n    def expect(self): pass",
                 "class"),
       make_node("lexer.py::TokenStream::expect", "python", 2, "def expect(self): pass", "method"),
       make_node("o.py::Other", "python", 1, "class Other:\n    def expect(self): pass", "class"),
       make_node("o.py::Other::expect", "python", 2, "def expect(self): pass", "method")});

  CallResolver(db, repo.path()).run();
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{{"p.py::Parser::parse", "lexer.py::TokenStream::expect", "CALLS",
                                            2, stored(0.7f)}}));
}

// A variable or field assigned a call's result has the class the called function declares as its result,
// when the few functions of that name agree on one.
TEST_F(CallIndexTest, PythonDeclaredResultsTypeWhatTheyAreAssignedTo) {
  const std::string parser =
      "class Parser:\n    def __init__(self, env):\n        self.stream = env._tokenize(1)\n";
  add({make_node("p.py::Parser", "python", 1, parser, "class"),
       make_node("p.py::Parser::parse", "python", 5,
                 "def parse(self):\n        self.stream.expect()\n        tok = next_token()\n"
                 "        tok.test()\n        odd = either()\n        odd.test()",
                 "method"),
       make_node("e.py::Environment::_tokenize", "python", 1,
                 "def _tokenize(self, source) -> \"lexer.TokenStream\":\n        pass", "method"),
       make_node("e.py::next_token", "python", 5, "def next_token() -> t.Optional[Token]:\n    pass"),
       make_node("e.py::either", "python", 7, "def either() -> Token:\n    pass"),
       make_node("f.py::either", "python", 7, "def either() -> TokenStream:\n    pass"),
       make_node("lexer.py::TokenStream", "python", 1, "class TokenStream:\n    pass", "class"),
       make_node("lexer.py::TokenStream::expect", "python", 2, "def expect(self): pass", "method"),
       make_node("lexer.py::Token", "python", 4, "class Token:\n    pass", "class"),
       make_node("lexer.py::Token::test", "python", 5, "def test(self): pass", "method"),
       make_node("o.py::Other::expect", "python", 2, "def expect(self): pass", "method"),
       make_node("o.py::Other::test", "python", 3, "def test(self): pass", "method")});

  CallResolver(db, repo.path()).run();
  std::vector<std::string> found;
  for (const auto& [from, to, type, line, confidence] : edges()) {
    if (from == "p.py::Parser::parse") found.push_back(to);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"lexer.py::Token::test", "lexer.py::TokenStream::expect"}));
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
