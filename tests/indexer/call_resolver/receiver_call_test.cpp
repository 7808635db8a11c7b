#include "indexer/call_resolver/receiver_call.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

// Classes as (fqn, declaration head) and methods as (fqn, body), all of one language.
class ReceiverCallTest : public ::testing::Test {
protected:
  std::vector<db::Node> callables;
  std::vector<db::Node> containers;
  std::optional<CallResolverIndexes> indexes;
  ReceiverTypeCache cache;

  void add_class(std::string fqn, std::string body, std::string language = "csharp") {
    containers.push_back(make_node(std::move(fqn), std::move(language), 1, std::move(body), "class"));
  }
  void add_method(std::string fqn, std::string body, std::string language = "csharp") {
    callables.push_back(make_node(std::move(fqn), std::move(language), 1, std::move(body), "method"));
  }
  // The fqns of the callables the call reaches, and the confidence.
  std::optional<std::pair<std::vector<std::string>, float>> resolve(
      std::string_view receiver, std::string_view caller, std::optional<uint32_t> args = std::nullopt) {
    if (!indexes) indexes = build_indexes(callables, {}, parser::code_mask::mask_node_bodies(containers));
    const db::Node& node = *std::ranges::find(callables, caller, &db::Node::fqn);
    const auto answer = resolve_receiver_call({.receiver = receiver,
                                               .method = "M",
                                               .arg_count = args,
                                               .file_path = node.file_path,
                                               .language = node.language,
                                               .container_fqn = container_fqn(node.fqn),
                                               .caller_body = *node.raw_body},
                                              *indexes, cache);
    if (!answer) return std::nullopt;
    std::vector<std::string> fqns;
    for (size_t index : answer->callables) fqns.push_back(callables[index].fqn);
    return std::pair{fqns, answer->confidence};
  }
};

using Answer = std::optional<std::pair<std::vector<std::string>, float>>;

TEST_F(ReceiverCallTest, BaseCallsClimbAtMostFourLevels) {
  for (int level = 0; level <= 5; ++level) {
    add_class("a.cs::L" + std::to_string(level),
              "class L" + std::to_string(level) + " : L" + std::to_string(level + 1) + ", IThing {\n}");
  }
  add_method("a.cs::L0::Call", "void Call() { base.M(); }");
  add_method("a.cs::L4::M", "void M() {}");
  add_method("a.cs::L5::M", "void M() {}");
  EXPECT_EQ(resolve("base", "a.cs::L0::Call"), (Answer{{{"a.cs::L4::M"}, kAncestorCallConfidence}}));
  EXPECT_EQ(resolve("base", "a.cs::L4::M"), (Answer{{{"a.cs::L5::M"}, kAncestorCallConfidence}}));
}

TEST_F(ReceiverCallTest, BaseCallBeyondFourLevelsOrWithoutParentFindsNothing) {
  for (int level = 0; level <= 5; ++level) {
    add_class("a.cs::L" + std::to_string(level),
              "class L" + std::to_string(level) + " : L" + std::to_string(level + 1) + " {\n}");
  }
  add_class("a.cs::Alone", "class Alone {\n}");
  add_method("a.cs::L0::Call", "void Call() { base.M(); }");
  add_method("a.cs::Alone::Call", "void Call() { base.M(); }");
  add_method("a.cs::L5::M", "void M() {}");
  EXPECT_EQ(resolve("base", "a.cs::L0::Call"), std::nullopt);
  EXPECT_EQ(resolve("base", "a.cs::Alone::Call"), std::nullopt);
}

TEST_F(ReceiverCallTest, SuperStopsAtTheNearestParentThatHasTheMethod) {
  add_class("K.kt::Child", "class Child(val x: Int) : Parent(x) {\n}", "kotlin");
  add_class("K.kt::Parent", "open class Parent(x: Int) : Grand() {\n}", "kotlin");
  add_class("K.kt::Grand", "open class Grand {\n}", "kotlin");
  add_method("K.kt::Child::M", "override fun M() { super.M() }", "kotlin");
  add_method("K.kt::Parent::M", "open fun M() {}", "kotlin");
  add_method("K.kt::Grand::M", "open fun M() {}", "kotlin");
  add_class("B.java::Box", "class Box<T extends Item> extends Base<T> {", "java");
  add_class("B.java::Base", "class Base<T> {", "java");
  add_method("B.java::Box::M", "void M() { super.M(); }", "java");
  add_method("B.java::Base::M", "void M() {}", "java");
  EXPECT_EQ(resolve("super", "K.kt::Child::M"), (Answer{{{"K.kt::Parent::M"}, kAncestorCallConfidence}}));
  EXPECT_EQ(resolve("super", "B.java::Box::M"), (Answer{{{"B.java::Base::M"}, kAncestorCallConfidence}}));
}

TEST_F(ReceiverCallTest, ClassNamedLikeTheReceiverPrefersTheCallersFile) {
  add_class("a.cs::Util", "class Util {");
  add_class("b.cs::Util", "class Util {");
  add_class("c.cs::Util", "class Util {");
  add_method("a.cs::Util::M", "static void M() {}");
  add_method("b.cs::Util::M", "static void M() {}");
  add_method("c.cs::Util::M", "static void M() {}");
  add_method("a.cs::Util::Go", "void Go() { Util.M(); }");
  add_method("d.cs::Other::Go", "void Go() { Util.M(); }");
  EXPECT_EQ(resolve("Util", "a.cs::Util::Go"), (Answer{{{"a.cs::Util::M"}, kTypedCallConfidence}}));
  EXPECT_EQ(resolve("Util", "d.cs::Other::Go"),
            (Answer{{{"a.cs::Util::M", "b.cs::Util::M", "c.cs::Util::M"}, kTypedCallConfidence}}));
  add_class("e.cs::Util", "class Util {");
  indexes.reset();
  EXPECT_EQ(resolve("Util", "d.cs::Other::Go"), std::nullopt);  // four definitions elsewhere
}

TEST_F(ReceiverCallTest, LocalTypeDecidesAndOverloadsNarrowByArity) {
  add_class("r.cs::Repo", "class Repo {");
  add_class("r.cs::Cache", "class Cache {");
  add_method("r.cs::Repo::M", "void M() {}");
  add_method("r.cs::Repo::M#L2", "void M(int a, int b) {}");
  add_method("r.cs::Cache::M", "void M(int a, int b) {}");
  add_method("s.cs::Svc::Go", "void Go() {\n  var store = new Repo();\n  store.M(1, 2);\n}");
  add_method("s.cs::Svc::Miss", "void Miss() {\n  var store = new Unknown();\n  store.M(1, 2);\n}");
  EXPECT_EQ(resolve("store", "s.cs::Svc::Go", 2), (Answer{{{"r.cs::Repo::M#L2"}, kTypedCallConfidence}}));
  EXPECT_EQ(resolve("store", "s.cs::Svc::Go", std::nullopt),
            (Answer{{{"r.cs::Repo::M", "r.cs::Repo::M#L2"}, kTypedCallConfidence}}));
  // A local of an unknown type answers nothing; the class fields are not read then.
  EXPECT_EQ(resolve("store", "s.cs::Svc::Miss", 2), std::nullopt);
}

TEST_F(ReceiverCallTest, FieldTypesAreRememberedPerClassAndReceiver) {
  add_class("s.cs::Svc", "class Svc {\n  private Repo store;\n}");
  add_class("r.cs::Repo", "class Repo {");
  add_method("r.cs::Repo::M", "void M() {}");
  add_method("s.cs::Svc::A", "void A() { store.M(); other.M(); }");
  add_method("s.cs::Svc::B", "void B() { store.M(); }");
  EXPECT_EQ(resolve("store", "s.cs::Svc::A"), (Answer{{{"r.cs::Repo::M"}, kTypedCallConfidence}}));
  EXPECT_EQ(resolve("other", "s.cs::Svc::A"), std::nullopt);
  EXPECT_EQ(resolve("store", "s.cs::Svc::B"), (Answer{{{"r.cs::Repo::M"}, kTypedCallConfidence}}));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.at({"s.cs::Svc", "other"}), std::nullopt);
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
