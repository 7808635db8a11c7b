// Receivers typed by what the source declares: a class's in-repository bases, what a constructor assigns to
// a field, a local's constructor, a Go receiver, parameter or struct field, and a class called to construct
// one. Each fixture is parsed, so the fqns are those the extractors store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "fixture.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "parser/parse.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

using File = std::pair<std::string_view, std::string_view>;
// (caller, callee, confidence), the line left out.
using Call = std::tuple<std::string, std::string, double>;

class TypedReceiverTest : public CallIndexTest {
protected:
  // The CALLS edges out of the fixture's files once parsed, indexed and scanned.
  // With `on_disk`, the files are written out too, so that their imports are read.
  std::set<Call> calls_of(std::initializer_list<File> files, bool on_disk = false) {
    std::vector<db::Node> nodes;
    for (auto [path, source] : files) {
      if (on_disk) repo.write(std::string(path), std::string(source));
      auto parsed = parser::parse_source(source, repo.path() / path, repo.path());
      std::ranges::move(parsed.nodes, std::back_inserter(nodes));
    }
    add(nodes);
    CallResolver(db, on_disk ? repo.path() : fs::path()).run();
    std::set<Call> calls;
    for (const auto& [source, target, type, line, confidence] : edges())
      calls.emplace(source, target, confidence);
    return calls;
  }
};

constexpr std::string_view kPython = R"(class Engine:
    def handle(self):
        pass

class Other:
    def handle(self):
        pass

    def save(self):
        pass

class Widget(base.Base):
    def __init__(self):
        self.engine = Engine()

    def inherited(self):
        self.save()

    def parent(self):
        super().save()

    def field(self):
        self.engine.handle()

    def local(self):
        e = Engine()
        e.handle()

    def make(self):
        return Widget()
)";

TEST_F(TypedReceiverTest, PythonReceiversByBasesFieldsLocalsAndConstructors) {
  const auto calls =
      calls_of({{"app.py", kPython}, {"base.py", "class Base:\n    def save(self):\n        pass\n"}});
  EXPECT_EQ(calls, (std::set<Call>{{"app.py::Widget::__init__", "app.py::Engine", stored(0.75f)},
                                   {"app.py::Widget::local", "app.py::Engine", stored(0.75f)},
                                   {"app.py::Widget::inherited", "base.py::Base::save", stored(0.8f)},
                                   {"app.py::Widget::parent", "base.py::Base::save", stored(0.8f)},
                                   {"app.py::Widget::field", "app.py::Engine::handle", stored(0.7f)},
                                   {"app.py::Widget::local", "app.py::Engine::handle", stored(0.7f)},
                                   {"app.py::Widget::make", "app.py::Widget", stored(0.75f)}}));
}

constexpr std::string_view kTypeScript = R"(function m() {}
class Base {
  save() {}
}
class Engine {
  handle() {}
}
class Other {
  handle() {}
  save() {}
}
class Widget extends Base {
  engine: Engine;
  #m() {}
  inherited() { this.save(); }
  parent() { super.save(); }
  field() { this.engine.handle(); }
  make() { return new Widget(); }
  hidden() { this.#m(); }
}
)";

TEST_F(TypedReceiverTest, TypeScriptReceiversByBasesFieldsAndPrivateMembers) {
  const auto calls = calls_of({{"w.ts", kTypeScript}});
  EXPECT_EQ(calls, (std::set<Call>{{"w.ts::Widget::inherited", "w.ts::Base::save", stored(0.8f)},
                                   {"w.ts::Widget::parent", "w.ts::Base::save", stored(0.8f)},
                                   {"w.ts::Widget::field", "w.ts::Engine::handle", stored(0.7f)},
                                   {"w.ts::Widget::make", "w.ts::Widget", stored(0.75f)},
                                   {"w.ts::Widget::hidden", "w.ts::Widget::#m", stored(0.95f)}}));
}

constexpr std::string_view kTypeScriptResults = R"(class Stream {
  subscribe(o) {}
}
class Other {
  subscribe(o) {}
}
function from<T>(x: T): Stream<T> { return new Stream(); }
function loose(x) { return x; }
function later(): Promise<void> { return null; }
function use(o) {
  from<number>(loose(1)).subscribe(o);
  loose(1).subscribe(o);
  later().then(o);
  const held = from(2);
  held.subscribe(o);
  const kept = loose(2);
  kept.subscribe(o);
}
class Pipe {
  source(): Stream { return null; }
  run(o) {
    this.source().subscribe(o);
  }
  local(o) {
    const s = this.source();
    s.subscribe(o);
  }
}
)";

// A method called on what a function or a method of the caller's class returns, directly or through a
// local assigned it, is the method of the class the callee declares it returns.
TEST_F(TypedReceiverTest, TypeScriptMethodsOfWhatAFunctionReturns) {
  const auto calls = calls_of({{"s.ts", kTypeScriptResults}});
  EXPECT_EQ(calls, (std::set<Call>{{"s.ts::from", "s.ts::Stream", stored(0.75f)},
                                   {"s.ts::use", "s.ts::from", stored(0.75f)},
                                   {"s.ts::use", "s.ts::loose", stored(0.75f)},
                                   {"s.ts::use", "s.ts::later", stored(0.75f)},
                                   {"s.ts::use", "s.ts::Stream::subscribe", stored(0.7f)},
                                   {"s.ts::Pipe::run", "s.ts::Pipe::source", stored(0.95f)},
                                   {"s.ts::Pipe::run", "s.ts::Stream::subscribe", stored(0.7f)},
                                   {"s.ts::Pipe::local", "s.ts::Pipe::source", stored(0.95f)},
                                   {"s.ts::Pipe::local", "s.ts::Stream::subscribe", stored(0.7f)}}));
}

// A callback's parameters take the types that the function or constructor it is passed to declares for
// them; a callee that declares none, or a receiver's method, types nothing. A static member is reached
// through its class's name, its instance namesake through an instance (`clock?.now()` too). A function's
// call of its own name is recursion.
constexpr std::string_view kTypeScriptCallbacks = R"(export class Subscription {
  add(teardown: any): void {}
}
export class Subscriber<T> extends Subscription {
  next(value: T): void {}
}
export class Observable<T> {
  constructor(subscribe?: (this: Observable<T>, subscriber: Subscriber<T>) => void) {}
  subscribe(observer: any) {}
}
export function operate<T>(init: (source: Observable<T>, subscriber: Subscriber<T>) => void): void {}
export function later(callback, delay: number) {}
export function of(x: number) {
  return new Observable<number>((subscriber) => {
    subscriber.next(x);
    subscriber.add(x);
  });
}
export function map() {
  operate((source, subscriber) => source.subscribe(subscriber));
  later(function named(subscriber) {
    subscriber.next(1);
  }, 0);
  holder.run(async (source) => source.subscribe(1));
}
export function range(n: number) {
  if (n > 9) return range(9);
  return new Observable<number>(n ? (subscriber) => subscriber.add(n) : undefined);
}
export class Clock {
  public static now: () => number = Date.now;
  public now: () => number;
}
export function stamp(clock: Clock) {
  return clock?.now();
}
export function start() {
  return Clock.now();
}
)";

TEST_F(TypedReceiverTest, TypeScriptCallbackParametersTypedByTheCallee) {
  const auto calls = calls_of({{"s.ts", kTypeScriptCallbacks}}, true);
  EXPECT_EQ(calls, (std::set<Call>{{"s.ts::of", "s.ts::Observable", stored(0.75f)},
                                   {"s.ts::of", "s.ts::Subscriber::next", stored(0.7f)},
                                   {"s.ts::of", "s.ts::Subscription::add", stored(0.7f)},
                                   {"s.ts::map", "s.ts::operate", stored(0.75f)},
                                   {"s.ts::map", "s.ts::later", stored(0.75f)},
                                   {"s.ts::map", "s.ts::Observable::subscribe", stored(0.7f)},
                                   {"s.ts::range", "s.ts::range", stored(0.75f)},
                                   {"s.ts::range", "s.ts::Observable", stored(0.75f)},
                                   {"s.ts::range", "s.ts::Subscription::add", stored(0.7f)},
                                   {"s.ts::stamp", "s.ts::Clock::now#L32", stored(0.7f)},
                                   {"s.ts::start", "s.ts::Clock::now", stored(0.7f)}}));
}

constexpr std::string_view kGo = R"(package web

type Engine struct{}

func (e *Engine) handle() {}

type Context struct {
	engine *Engine
}

func (c *Context) Next() { c.engine.handle() }

func (c *Context) Local() {
	e := &Engine{}
	e.handle()
}

func (c *Context) Param(o *Other) { o.handle() }

func (c *Context) Own() { c.Reset() }
)";

constexpr std::string_view kGoOther = R"(package web

type Other struct{}

func (o *Other) handle() {}

func (o *Other) Reset() {}

func (c *Context) Reset() {}
)";

TEST_F(TypedReceiverTest, GoReceiversParamsLocalsAndFieldsAcrossThePackage) {
  const auto calls = calls_of({{"web/context.go", kGo}, {"web/other.go", kGoOther}});
  EXPECT_EQ(calls, (std::set<Call>{
                       {"web/context.go::Context::Next", "web/context.go::Engine::handle", stored(0.7f)},
                       {"web/context.go::Context::Local", "web/context.go::Engine::handle", stored(0.7f)},
                       {"web/context.go::Context::Param", "web/other.go::Other::handle", stored(0.7f)},
                       {"web/context.go::Context::Own", "web/other.go::Context::Reset", stored(0.7f)}}));
}

// A Go type named alone is its own package's, and a qualified one the imported package's, whatever other
// packages define of that name, and a local holds the type its constructor declares; a struct has its
// embedded fields' methods, a struct's or not; a method written once a system
// is reached only from the files built for that system.
TEST_F(TypedReceiverTest, GoTypesAreTheirPackagesAndTheCallersSystems) {
  constexpr std::string_view kBase =
      "package web\n\ntype Base struct{}\n\nfunc (b *Base) Log() {}\n\ntype Checker struct{}\n\n"
      "func (c *Checker) Check() {}\n\ntype flag uintptr\n\nfunc (f flag) mustBe() {}\n";
  constexpr std::string_view kServer =
      "package web\n\nimport \"example.com/m/lib\"\n\ntype Server struct {\n\tBase\n\tflag\n\tbuf "
      "lib.Buffer\n}\n\n"
      "func (s *Server) Serve(t *Checker) "
      "{\n\ts.Log()\n\ts.buf.Write()\n\tt.Check()\n\ts.regs()\n\ts.mustBe()\n\tb, _ := "
      "lib.NewBuffer()\n\tb.Reset()\n}\n";
  constexpr std::string_view kRegs = "package web\n\nfunc (s *Server) regs() {}\n";
  const auto buffer = [](std::string_view package) {
    return "package " + std::string(package) +
           "\n\ntype Buffer struct{}\n\nfunc (b *Buffer) Write() {}\n\n"
           "func (b *Buffer) Reset() {}\n\nfunc NewBuffer() (*Buffer, error) {}\n";
  };
  const std::string lib = buffer("lib");
  const std::string other = buffer("other");
  repo.write("go.mod", "module example.com/m\n");
  const auto calls = calls_of({{"web/base.go", kBase},
                               {"web/server_linux.go", kServer},
                               {"web/regs_linux.go", kRegs},
                               {"web/regs_windows.go", kRegs},
                               {"lib/buffer.go", lib},
                               {"other/buffer.go", other},
                               {"other/check.go", kBase}},
                              true);
  const std::string serve = "web/server_linux.go::Server::Serve";
  EXPECT_EQ(calls, (std::set<Call>{{serve, "web/base.go::Base::Log", stored(0.7f)},
                                   {serve, "lib/buffer.go::Buffer::Write", stored(0.7f)},
                                   {serve, "lib/buffer.go::Buffer::Reset", stored(0.7f)},
                                   {serve, "lib/buffer.go::NewBuffer", stored(0.9f)},
                                   {serve, "web/base.go::Checker::Check", stored(0.7f)},
                                   {serve, "web/base.go::flag::mustBe", stored(0.7f)},
                                   {serve, "web/regs_linux.go::Server::regs", stored(0.7f)}}));
}

// A method called on what a call gives reaches the methods of the callee's declared result: a method's,
// a package function's, a bare function's, a conversion's and a type assertion's, down a chain; a local
// takes the declared type of a method's result or of a field read through a typed receiver. A receiver of
// no known type gives nothing, nor does a local that hides a type of its name, and a local typed through
// itself ends the search. A recursive call is an
// edge.
TEST_F(TypedReceiverTest, GoResultsTypeWhatIsCalledOnThem) {
  constexpr std::string_view kIr =
      "package ir\n\ntype Type struct{}\n\nfunc (t *Type) IsSlice() bool { return false }\n"
      "func (t *Type) Elem() *Type { return t }\nfunc (t *Type) Size() int { return 0 }\n"
      "func (t *Type) Kind() int { return 0 }\nfunc (t *Type) Width() int { return 0 }\n\n"
      "type Block struct{}\n\nfunc (b *Block) NewValue() {}\n\ntype Node struct {\n\tBlock *Block\n}\n\n"
      "func (n *Node) Type() *Type { return nil }\n\nfunc (n *Node) Next() *Node { return n.Next() }\n\n"
      "func New() *Node {\n\treturn New()\n}\n\nfunc typeOf() (*Type, error) { return nil, nil }\n\n"
      "type Op int\n\nfunc (o Op) String() string { return \"\" }\n\ntype walker struct{}\n\n"
      "func (w *walker) Type() {}\n";
  constexpr std::string_view kUse =
      "package ir\n\nfunc use(v int, x any) {\n\ttypeOf().Kind()\n\tOp(v).String()\n\tx.Thing().Width()\n"
      "\tp := p.Next()\n\tp.Type()\n\twalker := x\n\twalker.Type()\n}\n";
  constexpr std::string_view kWalk =
      "package walk\n\nimport \"example.com/m/ir\"\n\nfunc walk(n *ir.Node, x any) {\n"
      "\tn.Type().IsSlice()\n\tn.Type().\n\t\tElem().Size()\n\tir.New().Next()\n\tt := n.Type()\n"
      "\tt.Kind()\n\tb := n.Block\n\tb.NewValue()\n\tx.(*ir.Type).Width()\n}\n\n"
      "func group(a, b *ir.Type) {\n\ta.Kind()\n}\n";
  repo.write("go.mod", "module example.com/m\n");
  const auto calls = calls_of({{"ir/ir.go", kIr}, {"ir/use.go", kUse}, {"walk/walk.go", kWalk}}, true);
  const std::string walk = "walk/walk.go::walk";
  const std::string use = "ir/use.go::use";
  EXPECT_EQ(calls, (std::set<Call>{{walk, "ir/ir.go::Node::Type", stored(0.7f)},
                                   {walk, "ir/ir.go::Type::IsSlice", stored(0.7f)},
                                   {walk, "ir/ir.go::Type::Elem", stored(0.7f)},
                                   {walk, "ir/ir.go::Type::Size", stored(0.7f)},
                                   {walk, "ir/ir.go::New", stored(0.5f)},
                                   {walk, "ir/ir.go::Node::Next", stored(0.7f)},
                                   {walk, "ir/ir.go::Type::Kind", stored(0.7f)},
                                   {walk, "ir/ir.go::Block::NewValue", stored(0.7f)},
                                   {walk, "ir/ir.go::Type::Width", stored(0.7f)},
                                   // A parameter of a group has the group's type.
                                   {"walk/walk.go::group", "ir/ir.go::Type::Kind", stored(0.7f)},
                                   // Recursion is a call, in Go where a name reaches no namesake.
                                   {"ir/ir.go::Node::Next", "ir/ir.go::Node::Next", stored(0.7f)},
                                   {"ir/ir.go::New", "ir/ir.go::New", stored(0.75f)},
                                   {use, "ir/ir.go::typeOf", stored(0.6f)},
                                   {use, "ir/ir.go::Type::Kind", stored(0.7f)},
                                   {use, "ir/ir.go::Op::String", stored(0.7f)}}));
}

// Variants of a function and a method chosen by build lines rather than file names: a caller reaches the
// one built with it, and a caller built everywhere the one built for this machine; a tag that no
// platform decides keeps both of its variants.
TEST_F(TypedReceiverTest, GoBuildLinesChooseTheVariantsACallReaches) {
  constexpr std::string_view kCaller =
      "package rt\n\nfunc lock(m *mutex) {\n\tlock2(m)\n\tm.wake()\n\tcrypt()\n\tconv()\n}\n";
  constexpr std::string_view kWindowsCaller =
      "// Copyright\n\n//go:build windows\n\npackage rt\n\nfunc osinit(m *mutex) {\n\tlock2(m)\n}\n";
  constexpr std::string_view kMutex = "package rt\n\ntype mutex struct{}\n";
  constexpr std::string_view kVariant =
      "\n\npackage rt\n\nfunc lock2(m *mutex) {}\n\nfunc (m *mutex) wake() {}\n";
  const auto variant = [&](std::string_view expression) {
    return "//go:build " + std::string(expression) + std::string(kVariant);
  };
  const std::string sema = variant("aix || darwin || netbsd || openbsd || plan9 || solaris || windows");
  const std::string futex = variant("dragonfly || freebsd || linux");
  const std::string js = variant("js && wasm");
  const std::string cgo = "//go:build cgo && unix\n\npackage rt\n\nfunc crypt() {}\n";
  const std::string no_cgo = "//go:build !cgo\n\npackage rt\n\nfunc crypt() {}\n";
  // Files with only `// +build` lines are confined by them, callers and variants alike.
  constexpr std::string_view kOldWindowsCaller =
      "// +build windows,amd64\n\npackage rt\n\nfunc oldinit(m *mutex) {\n\tlock2(m)\n}\n";
  const std::string plan9 = "// +build plan9" + std::string(kVariant);
  const auto calls =
      calls_of({{"rt/lock.go", kCaller},
                {"rt/os.go", kWindowsCaller},
                {"rt/os_old.go", kOldWindowsCaller},
                {"rt/lock_old.go", plan9},
                // A custom tag is open, but unset by default: the variant built here is
                // the one without it.
                {"rt/conv_safe.go", "// +build appengine js\n\npackage rt\n\nfunc conv() {}\n"},
                {"rt/conv_unsafe.go", "// +build !appengine,!js\n\npackage rt\n\nfunc conv() {}\n"},
                {"rt/mutex.go", kMutex},
                {"rt/lock_sema.go", sema},
                {"rt/lock_futex.go", futex},
                {"rt/lock_js.go", js},
                {"rt/crypt_cgo.go", cgo},
                {"rt/crypt_nocgo.go", no_cgo}},
               true);
  const auto targets_of = [&](std::string_view caller) {
    std::set<std::string> targets;
    for (const auto& [source, target, confidence] : calls)
      if (source == caller) targets.insert(target);
    return targets;
  };
  EXPECT_EQ(targets_of("rt/os.go::osinit"), (std::set<std::string>{"rt/lock_sema.go::lock2"}));
  EXPECT_EQ(targets_of("rt/os_old.go::oldinit"), (std::set<std::string>{"rt/lock_sema.go::lock2"}));
#if defined(__linux__)
  EXPECT_EQ(targets_of("rt/lock.go::lock"),
            (std::set<std::string>{"rt/lock_futex.go::lock2", "rt/lock_futex.go::mutex::wake",
                                   "rt/crypt_cgo.go::crypt", "rt/crypt_nocgo.go::crypt",
                                   "rt/conv_unsafe.go::conv"}));
#endif
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
