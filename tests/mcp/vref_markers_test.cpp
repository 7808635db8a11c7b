#include "mcp/pipeline/vref_markers.hpp"

#include <gtest/gtest.h>

#include "db/fixture.hpp"
#include "ir/codec/encode.hpp"
#include "ir/codec/json.hpp"
#include "mcp/pipeline/vref_expand.hpp"

namespace zarn::mcp::pipeline {
namespace {

using db::testing::add_nodes;
using db::testing::make_node;

constexpr int64_t kNow = 1'700'000'000;
constexpr std::string_view kHash = "0123456789ab";

// The record of a node's code, with the extent of `lines` lines.
ir::ZarnIR ir_for(const db::Node& node, uint32_t lines, std::string hash = std::string(kHash)) {
  ir::ZarnIR ir;
  ir.file_path = node.file_path;
  ir.language = "rust";
  ir.instructions = {
      {.opcode = ir::IrOpcode::FnDecl,
       .operands = {ir::Register{0}, ir::Block{{{.opcode = ir::IrOpcode::Return, .operands = {}}}}},
       .span = {.start_line = 0, .end_line = lines, .start_col = 0, .end_col = 1}}};
  ir.mapping_table.registers = {{0, node.name}};
  ir.mapping_table.node_name = node.name;
  ir.content_hash = std::move(hash);
  return ir;
}

db::Node with_body(db::Node node, uint32_t lines, std::string body) {
  node.end_line = node.start_line + lines;
  node.raw_body = std::move(body);
  return node;
}

class VrefTest : public db::testing::IndexTest {
protected:
  std::optional<std::string> marker(ir::vref::VrefCache& store, std::optional<std::string_view> session,
                                    const db::Node& node, const ir::ZarnIR& ir) {
    return store_vref_marker(store, session, node, ir, "func alpha ret", repos, kNow);
  }
  std::optional<ExpandedVref> expand(std::string_view hash) {
    return expand_vref(ir::vref::VrefCache(&db), hash, repos);  // a fresh cache reads the index
  }

  std::vector<const db::GraphDb*> repos{&db};
  db::Node parse = with_body(make_node("n1", "parse", "src/a.rs", 10), 3, "fn parse() {\n  1\n}");
};

TEST_F(VrefTest, AMarkerIsFiledForItsSessionAndExpandsToTheSource) {
  add_nodes(db, {parse});
  ir::vref::VrefCache store(&db);
  EXPECT_EQ(marker(store, "s1", parse, ir_for(parse, 3)), "[V-REF:0123456789ab]");
  EXPECT_EQ(db::testing::count(db, "SELECT tool_call_count FROM sessions WHERE id = 's1'"), 0);
  EXPECT_EQ(marker(store, "s1", parse, ir_for(parse, 3)), "[V-REF:0123456789ab]");  // the same symbol again

  const auto expanded = expand(kHash);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->encoded, "func alpha ret");
  EXPECT_EQ(expanded->decoded.text, *parse.raw_body);
  EXPECT_EQ(expanded->decoded.source, DecodeSource::Original);
  EXPECT_EQ(expand("0123456789AB"), std::nullopt);
  EXPECT_EQ(expand(""), std::nullopt);
}

// The encoder's record of a body, as the pipeline makes it, finds its node among a same-named longer one.
TEST_F(VrefTest, AnEncodedBodyExpandsToItsNode) {
  const db::Node go = with_body(make_node("g1", "Parse", "pkg/p.go", 5), 4,
                                "func Parse(s string) int {\n\tn := len(s)\n\treturn n\n}");
  db::Node twin = with_body(make_node("g2", "Parse", "pkg/p.go", 20), 12, "func (r R) Parse() {}");
  twin.fqn = "pkg/p.go::R::Parse";
  add_nodes(db, {twin, go});
  const ir::ZarnIR ir = ir::codec::encode(*go.raw_body, parser::Language::Go, go.file_path, go.name);
  ir::vref::VrefCache store(&db);
  EXPECT_EQ(marker(store, "s1", go, ir), "[V-REF:" + ir.content_hash + "]");
  EXPECT_EQ(expand(ir.content_hash)->decoded.text, *go.raw_body);
}

TEST_F(VrefTest, NoMarkerWhereItCouldNotExpandToItsOwnSymbol) {
  // Two same-named symbols in one file: the expansion picks the one whose length fits the record.
  db::Node long_twin = with_body(make_node("n2", "parse", "src/a.rs", 40), 30, "fn parse() { long }");
  long_twin.fqn = "src/a.rs::Reader::parse";
  const db::Node other = with_body(make_node("n3", "other", "src/b.rs"), 3, "fn other() {\n  1\n}");
  db::Node bodiless = make_node("n4", "bare", "src/c.rs");
  bodiless.skeleton_standard = "fn bare()";
  add_nodes(db, {parse, long_twin, other, bodiless});
  ir::vref::VrefCache store(&db);

  EXPECT_EQ(marker(store, std::nullopt, parse, ir_for(parse, 3)), std::nullopt);
  EXPECT_EQ(marker(store, "", parse, ir_for(parse, 3)), std::nullopt);
  EXPECT_EQ(marker(store, "s1", long_twin, ir_for(long_twin, 3)), std::nullopt);
  EXPECT_EQ(marker(store, "s1", bodiless, ir_for(bodiless, 1)), std::nullopt);
  EXPECT_EQ(db::testing::count(db, "SELECT count(*) FROM vref_cache"), 0);

  ASSERT_TRUE(marker(store, "s1", parse, ir_for(parse, 3)));
  // The hash stands for `parse` now, also for a fresh cache over the index.
  EXPECT_EQ(marker(store, "s1", other, ir_for(other, 3)), std::nullopt);
  ir::vref::VrefCache fresh(&db);
  EXPECT_EQ(marker(fresh, "s2", other, ir_for(other, 3)), std::nullopt);
  EXPECT_EQ(expand(kHash)->decoded.text, *parse.raw_body);

  // A store with no index, or one that cannot write, files nothing.
  ir::vref::VrefCache map_only;
  EXPECT_EQ(marker(map_only, "s1", other, ir_for(other, 3, "aaaaaaaaaaaa")), std::nullopt);
  db::GraphDb read_only = db::GraphDb::open_read_only(path);
  ir::vref::VrefCache refusing(&read_only);
  EXPECT_EQ(marker(refusing, "s3", other, ir_for(other, 3, "bbbbbbbbbbbb")), std::nullopt);
  EXPECT_EQ(db::testing::count(db, "SELECT count(*) FROM vref_cache"), 1);
}

TEST_F(VrefTest, ExpansionFallsBackToTheSkeletonThenTheRecord) {
  db::Node bodiless = make_node("n4", "bare", "src/c.rs");
  bodiless.skeleton_standard = "fn bare()";
  const db::Node declared = with_body(make_node("n5", "run", "src/d.rs"), 2, "pub fn run() {}");
  add_nodes(db, {bodiless, declared});
  db::testing::exec(db, "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1)");
  ir::vref::VrefCache store(&db);
  const db::Node gone = make_node("n6", "gone", "src/e.rs");
  ir::ZarnIR signature = ir_for(declared, 2);
  signature.mapping_table.node_name = "pub fn run()";
  store.store("000000000001", "s1", ir::codec::to_json(ir_for(bodiless, 1)), "s");
  store.store("000000000002", "s2", ir::codec::to_json(ir_for(gone, 1)), "s");
  store.store("000000000003", "s3", ir::codec::to_json(signature), "s");
  store.store("000000000004", "s4", "", "s");
  store.store("000000000005", "s5", "{not json", "s");

  struct Case {
    std::string_view hash;
    DecodeSource source;
    std::string_view text_start;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"000000000001", DecodeSource::Skeleton, "fn bare()"},
           {"000000000002", DecodeSource::ApproximateReconstruction,
            "// approximate structural reconstruction — original source not in index\nfunction gone {"},
           {"000000000003", DecodeSource::Original, "pub fn run() {}"},
           {"000000000004", DecodeSource::Unavailable, ""},
           {"000000000005", DecodeSource::Unavailable, ""},
       }) {
    const auto expanded = expand(c.hash);
    ASSERT_TRUE(expanded) << c.hash;
    EXPECT_EQ(expanded->encoded, "s" + std::string(1, c.hash.back()));
    EXPECT_EQ(expanded->decoded.source, c.source) << c.hash;
    EXPECT_TRUE(expanded->decoded.text.starts_with(c.text_start)) << expanded->decoded.text;
  }
}

TEST_F(VrefTest, ARepositoryThatFailsIsPassedOver) {
  db::testing::TempDir other_dir;
  db::GraphDb broken = db::GraphDb::open(other_dir.path() / "index.db");
  broken.close();
  add_nodes(db, {parse});
  const std::vector<const db::GraphDb*> both{&broken, &db};
  const auto code = find_symbol_code(ir_for(parse, 3), both);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->text, *parse.raw_body);
}

}  // namespace
}  // namespace zarn::mcp::pipeline
