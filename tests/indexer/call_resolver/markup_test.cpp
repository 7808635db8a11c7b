#include <gtest/gtest.h>

#include "fixture.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/call_resolver/markup_text.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

TEST(MarkupTextTest, SourceKindsByExtension) {
  for (std::string_view path : {"src/plugin.php", "theme/functions.inc", "mymodule.module", "php"})
    EXPECT_TRUE(is_php_source(path)) << path;
  for (std::string_view path : {"index.PHP", "view.phtml", "notes.txt"})
    EXPECT_FALSE(is_php_source(path)) << path;
  EXPECT_TRUE(is_razor_source("Pages/Index.cshtml"));
  EXPECT_FALSE(is_razor_source("Counter.Razor"));
}

TEST(MarkupTextTest, LastSegmentOfACallback) {
  EXPECT_EQ(rsplit_path_segment(R"(App\Hooks\init)"), "init");
  EXPECT_EQ(rsplit_path_segment("Plugin::init"), "init");
  EXPECT_EQ(rsplit_path_segment("init"), "init");
  EXPECT_EQ(rsplit_path_segment("Plugin::"), "");
}

TEST(MarkupTextTest, EnclosingNode) {
  const db::Node klass = make_node("a.php::Plugin", "php", 1, "class Plugin {\n\n\n\n\n\n\n\n\n}", "class");
  const db::Node method = make_node("a.php::Plugin::boot", "php", 3, "function boot() {\n\n}", "method");
  const db::Node later = make_node("a.php::tail", "php", 20, "function tail() {\n}");
  const std::vector<const db::Node*> nodes{&klass, &method, &later};
  EXPECT_EQ(find_enclosing_node(nodes, 4), &klass);
  EXPECT_EQ(find_enclosing_node(nodes, 4, klass.id), &method);
  EXPECT_EQ(find_enclosing_node(nodes, 15), &method);  // the last that starts above
  EXPECT_EQ(find_enclosing_node(nodes, 30), &later);
  const std::vector<const db::Node*> below{&later};
  EXPECT_EQ(find_enclosing_node(below, 2), &later);  // all start later: the first
  EXPECT_EQ(find_enclosing_node(below, 2, later.id), nullptr);
  EXPECT_EQ(find_enclosing_node({}, 2), nullptr);
}

TEST(MarkupTextTest, RazorCodeBlocks) {
  const std::string text =
      "@functions {\n  int f() { return 1; }\n}\n<p>@x</p>\n@code {\n  string s = \"}\";\n  // don't\n}\n"
      "@code for later {\n}\n@code";
  const size_t functions = text.find("@functions");
  const size_t code = text.find("@code {");
  const std::vector<RazorBlock> blocks = find_razor_code_blocks(text);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].start, code);
  EXPECT_EQ(blocks[0].end, text.find("}\n@code for"));
  EXPECT_EQ(blocks[1].start, functions);
  EXPECT_EQ(blocks[1].end, text.find("}\n<p>"));
}

TEST(MarkupTextTest, EventAttributes) {
  for (std::string_view name : {"@onclick", "OnValidSubmit", "OnClick", "SelectedValueChanged",
                                "ButtonClicked", "SaveHandler", "ValueCallback", "Click", "@@onchange"})
    EXPECT_TRUE(is_razor_event_attribute(name, false)) << name;
  for (std::string_view name : {"onclick", "Onboard", "Title", "Data", "class", "On"})
    EXPECT_FALSE(is_razor_event_attribute(name, false)) << name;
  EXPECT_TRUE(is_razor_event_attribute("Title", true));
}

TEST_F(CallIndexTest, HookRegistrationsAndFiringSitesBecomeEdges) {
  repo.write("plugin.php",
             "<?php\n"
             "function boot() {\n"
             "    add_action('init', 'setup_theme');\n"
             "    add_filter('the_title', array($this, 'Admin\\\\title'));\n"
             "}\n"
             "function setup_theme() {}\n"
             "add_action('wp_footer', 'footer');\n"
             "add_action('init', 'shared');\n"
             "function footer() {}\n");
  repo.write("run.inc",
             "<?php\n"
             "function run_all() {\n"
             "    do_action('init');\n"
             "    do_action('unknown');\n"
             "}\n");
  add({make_node("plugin.php::boot", "php", 2, "function boot() {\n...\n}"),
       make_node("plugin.php::setup_theme", "php", 6, "function setup_theme() {}"),
       make_node("plugin.php::footer", "php", 9, "function footer() {}"),
       make_node("run.inc::run_all", "php", 2, "function run_all() {\n...\n}"),
       make_node("admin.php::title", "php", 1, "function title() {}"),
       // Two namesakes elsewhere: the registration is ignored.
       make_node("x.php::shared", "php", 1, "function shared() {}"),
       make_node("y.php::shared", "php", 1, "function shared() {}")});
  zarn::testing::LogCapture logs;

  EXPECT_EQ(CallResolver(db).resolve_hook_wiring(repo.path()), 4u);
  EXPECT_EQ(edges(), (std::vector<EdgeRow>{
                         {"plugin.php::boot", "admin.php::title", "CALLS", 4, stored(0.7f)},
                         {"plugin.php::boot", "plugin.php::setup_theme", "CALLS", 3, stored(0.7f)},
                         // At file level: the nearest node above that is not the callback.
                         {"plugin.php::setup_theme", "plugin.php::footer", "CALLS", 7, stored(0.7f)},
                         {"run.inc::run_all", "plugin.php::setup_theme", "CALLS", 3, stored(0.5f)}}));
  EXPECT_EQ(
      logs.messages(log::Level::info),
      (std::vector<std::string>{"CallResolver: created 4 hook wiring edges (registrations + firing sites)"}));
}

TEST_F(CallIndexTest, HooksWithTooManyCallbacksAreNotFired) {
  std::string source = "<?php\nfunction reg() {\n";
  std::vector<db::Node> nodes{make_node("p.php::reg", "php", 2, "function reg() {\n}")};
  for (int i = 0; i < 13; ++i) {
    source += "  add_action('busy', 'cb" + std::to_string(i) + "');\n";
    nodes.push_back(make_node("q.php::cb" + std::to_string(i), "php", 1 + i, "function cb() {}"));
  }
  repo.write("p.php", source + "}\nfunction fire() { do_action('busy'); }\n");
  nodes.push_back(make_node("p.php::fire", "php", 17, "function fire() { do_action('busy'); }"));
  add(nodes);

  EXPECT_EQ(CallResolver(db).resolve_hook_wiring(repo.path()), 13u);
  for (const EdgeRow& row : edges()) EXPECT_EQ(std::get<0>(row), "p.php::reg");
}

TEST_F(CallIndexTest, RazorMarkupBindsHandlersOfTheSameFile) {
  repo.write("Pages/Counter.razor",
             "<button @onclick=\"Save\">Save</button>\n"           // 1
             "<input OnValueChanged=\"HandleChange\" />\n"         // 2
             "<div class=\"btn\" Title=\"Save\"></div>\n"          // 3
             "<x Click=\"Elsewhere\" /><y @onclick=\"Save\" />\n"  // 4
             "@code {\n"                                           // 5
             "  string markup = \"<b @onclick=\\\"Reset\\\">\";\n"
             "  void Save() {}\n"
             "  void HandleChange() {}\n"
             "  void Reset() {}\n"
             "}\n");
  add({make_node("Pages/Counter.razor::Counter", "razor", 1, "", "component"),
       make_node("Pages/Counter.razor::Counter::Save", "razor", 7, "void Save() {}", "method"),
       make_node("Pages/Counter.razor::Counter::HandleChange", "razor", 8, "void HandleChange() {}",
                 "method"),
       make_node("Pages/Counter.razor::Counter::Reset", "razor", 9, "void Reset() {}", "method"),
       make_node("Other.razor.cs::Code::Elsewhere", "csharp", 1, "void Elsewhere() {}", "method")});

  EXPECT_EQ(CallResolver(db).resolve_razor_bindings(repo.path()), 2u);
  EXPECT_EQ(edges(),
            (std::vector<EdgeRow>{{"Pages/Counter.razor::Counter",
                                   "Pages/Counter.razor::Counter::HandleChange", "CALLS", 2, stored(0.7f)},
                                  {"Pages/Counter.razor::Counter", "Pages/Counter.razor::Counter::Save",
                                   "CALLS", 1, stored(0.7f)}}));
}

TEST_F(CallIndexTest, PassesWithoutTheirFilesDoNothing) {
  add({make_node("a.py::f", "python", 1, "def f(): pass")});
  zarn::testing::LogCapture logs;
  CallResolver resolver(db);
  EXPECT_EQ(resolver.resolve_hook_wiring(repo.path()), 0u);
  EXPECT_EQ(resolver.resolve_razor_bindings(repo.path()), 0u);
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
