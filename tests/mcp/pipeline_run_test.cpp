#include <fmt/core.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/full_index.hpp"
#include "indexer/indexer.hpp"
#include "llm/scripted_backend.hpp"
#include "llm/worker.hpp"
#include "mcp/pipeline/model_calls.hpp"
#include "mcp/pipeline/output.hpp"
#include "mcp/pipeline/run.hpp"
#include "mcp/pipeline/vref_expand.hpp"
#include "memory/sessions.hpp"
#include "support/sandbox.hpp"

namespace zarn::mcp::pipeline {
namespace {

// A small repository: a tokenizer, a parser that calls it, and an entry point that calls the parser.
constexpr std::string_view kTokens = R"py(class Tokenizer:
    """Splits source text into tokens."""

    def __init__(self, text):
        self.text = text
        self.pos = 0

    def next_token(self):
        while self.pos < len(self.text) and self.text[self.pos] == " ":
            self.pos += 1
        start = self.pos
        while self.pos < len(self.text) and self.text[self.pos] != " ":
            self.pos += 1
        return self.text[start:self.pos]


def tokenize(text):
    tokenizer = Tokenizer(text)
    tokens = []
    while True:
        token = tokenizer.next_token()
        if not token:
            return tokens
        tokens.append(token)
)py";
constexpr std::string_view kParser = R"py(from lib.tokens import tokenize


def parse_expression(source):
    """Parses an arithmetic expression into a nested list."""
    tokens = tokenize(source)
    stack = [[]]
    for token in tokens:
        if token == "(":
            stack.append([])
        elif token == ")":
            done = stack.pop()
            stack[-1].append(done)
        else:
            stack[-1].append(token)
    return stack[0]
)py";
constexpr std::string_view kMain = R"py(from lib.parser import parse_expression


def main(argv):
    for arg in argv:
        print(parse_expression(arg))
)py";

class PipelineRunTest : public ::testing::Test {
protected:
  PipelineRunTest() {
    dir.write("lib/tokens.py", kTokens);
    dir.write("lib/parser.py", kParser);
    dir.write("app/main.py", kMain);
    db = std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / ".zarn" / "index.db"));
    indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(dir.path(), db));
    context = PipelineContext::for_repository(db, {}, {}, "primary");
    context.root = dir.path();
  }

  PipelineResult run(std::string task, uint64_t max_tokens = 10000, std::optional<std::string> mode = {}) {
    PipelineRequest request{
        .task = std::move(task), .max_tokens = max_tokens, .output_mode = std::move(mode)};
    return run_pipeline(context, request);
  }

  // The lines `first` to `last` of a file of the fixture, each with its line feed.
  std::string file_lines(const std::string& path, uint32_t first, uint32_t last) const {
    std::istringstream in(dir.read(path));
    std::string line, out;
    for (uint32_t n = 1; std::getline(in, line); ++n)
      if (n >= first && n <= last) out += line + "\n";
    return out;
  }

  // Every pivot shown as source carries exactly the file's lines it states.
  void expect_source_matches_files(const std::string& output) const {
    std::istringstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      if (!lines[i].starts_with("### ") || !lines[i + 1].starts_with("`")) continue;
      const std::string& where = lines[i + 1];
      if (where.find("skeleton") != std::string::npos || where.find("lossy outline") != std::string::npos ||
          !lines[i + 2].starts_with("```"))
        continue;
      const size_t colon = where.find(':'), dash = where.find('-', colon), tick = where.find('`', 1);
      const std::string path = where.substr(1, colon - 1);
      const auto first = static_cast<uint32_t>(std::stoul(where.substr(colon + 1, dash - colon - 1)));
      const auto last = static_cast<uint32_t>(std::stoul(where.substr(dash + 1, tick - dash - 1)));
      const std::string fence = lines[i + 2].substr(0, lines[i + 2].find_first_not_of('`'));
      std::string shown;
      size_t j = i + 3;
      for (; j < lines.size() && lines[j] != fence; ++j) shown += lines[j] + "\n";
      if (j == lines.size() || shown.find("lines hidden") != std::string::npos) continue;
      EXPECT_EQ(shown, file_lines(path, first, last)) << lines[i];
    }
  }

  zarn::testing::TempDir dir;
  std::shared_ptr<db::GraphDb> db;
  PipelineContext context;
};

struct IntentTask {
  std::string_view intent;
  std::string_view task;
};
constexpr IntentTask kIntentTasks[] = {
    {"explore", "How does parse_expression turn tokens into a nested list?"},
    {"modify", "Add a depth limit to parse_expression"},
    {"debug", "Fix the crash in parse_expression when the input is empty"},
    {"refactor", "Rename parse_expression to parse_expr"},
};

TEST_F(PipelineRunTest, EveryBudgetIntentAndModeStaysWithinBudgetAndLeadsWithTheRightPivot) {
  for (const uint64_t budget : {200u, 350u, 600u, 1000u, 2500u, 6000u, 20000u}) {
    for (const auto& [intent, task] : kIntentTasks) {
      for (const auto& mode : {std::optional<std::string>(), std::optional<std::string>("v2")}) {
        SCOPED_TRACE(fmt::format("{} tokens, {}, mode {}", budget, intent, mode.value_or("default")));
        const PipelineResult result = run(std::string(task), budget, mode);
        EXPECT_EQ(result.intent, intent);
        EXPECT_LE(estimate_tokens(result.output), budget);
        EXPECT_EQ(result.tokens_used, static_cast<int64_t>(estimate_tokens(result.output)));
        ASSERT_FALSE(result.pivots.empty());
        EXPECT_EQ(result.pivots[0].fqn, "lib/parser.py::parse_expression");
        EXPECT_NE(result.output.find("parse_expression"), std::string::npos);
        EXPECT_EQ(result.steps_executed, result.steps_total);
        expect_source_matches_files(result.output);
      }
    }
  }
}

TEST_F(PipelineRunTest, EveryMarkerOfTheCompactModeExpandsToItsOwnSymbol) {
  memory::upsert_session(*db, "s1", 1);
  auto store = std::make_shared<ir::vref::VrefCache>(db.get());
  context.v2_cache = store;
  // A modify task shows skeletons, so every pivot is a candidate for a marker.
  PipelineRequest request{.task = "Change how tokenize and parse_expression split the input",
                          .session_id = "s1",
                          .output_mode = "v2"};
  const PipelineResult result = run_pipeline(context, request);
  const std::vector<const db::GraphDb*> repos{db.get()};
  size_t markers = 0;
  for (size_t at = result.output.find("### "); at != std::string::npos;
       at = result.output.find("### ", at + 1)) {
    const std::string head = result.output.substr(at + 4, result.output.find('\n', at) - at - 4);
    const size_t line_end = result.output.find('\n', result.output.find('\n', at) + 1);
    const std::string where = result.output.substr(at, line_end - at);
    const size_t marker = where.find("[V-REF:");
    if (marker == std::string::npos) continue;
    ++markers;
    const std::string hash = where.substr(marker + 7, where.find(']', marker) - marker - 7);
    const auto expanded = expand_vref(*store, hash, repos);
    ASSERT_TRUE(expanded) << hash << "\n" << result.output;
    const auto node = db::get_node_by_fqn(*db, head);
    ASSERT_TRUE(node && node->raw_body) << head;
    EXPECT_EQ(expanded->decoded.text, *node->raw_body) << head;
  }
  EXPECT_GT(markers, 0u) << result.output;
}

TEST_F(PipelineRunTest, ImpactNamesTheCallSiteLinesOfTheDependents) {
  const PipelineResult result = run("Change the return value of parse_expression");
  EXPECT_NE(result.output.find("## Impact\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("`app/main.py:6`"), std::string::npos) << result.output;
  EXPECT_EQ(result.impact_summary.count("app/main.py::main"), 1u);
  EXPECT_NE(result.impact_oneliner.find("parse_expression"), std::string::npos);
  EXPECT_NE(result.output.find("## Pivots (Skeletons)\n"), std::string::npos);
}

TEST_F(PipelineRunTest, AFailedStepIsNamedAndNotCounted) {
  // Saving needs a session; the request has none.
  PipelineRequest request{.task = "How does tokenize work?", .observation = "tokenize skips blanks"};
  const PipelineResult result = run_pipeline(context, request);
  EXPECT_EQ(result.steps_total, 3);
  EXPECT_EQ(result.steps_executed, 2);
  EXPECT_NE(result.output.find("## Failed Steps\n- save_observation: "), std::string::npos) << result.output;
}

TEST_F(PipelineRunTest, WithoutPivotsItSaysWhichWordsMatchedNothing) {
  const PipelineResult result = run("zyxwvut qqqplorf");
  EXPECT_TRUE(result.pivots.empty());
  EXPECT_NE(result.output.find("No pivot found"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("`zyxwvut`"), std::string::npos) << result.output;
}

TEST_F(PipelineRunTest, AStreamedRunSendsOneEventAStepAndClosesTheChannel) {
  auto channel = std::make_shared<ProgressChannel>(kProgressCapacity);
  PipelineRequest request{.task = "Add a depth limit to parse_expression"};
  const PipelineResult result = run_pipeline_streaming(context, request, channel);
  std::vector<Json> events;
  while (auto event = channel->pop()) events.push_back(std::move(*event));
  ASSERT_EQ(events.size(), static_cast<size_t>(result.steps_total));
  EXPECT_EQ(events[0]["type"], "chunk");
  EXPECT_EQ(events[0]["step"], "capsule");
  EXPECT_EQ(events.back()["steps_executed"], result.steps_executed);
  EXPECT_EQ(events.back()["steps_total"], result.steps_total);
  EXPECT_FALSE(channel->push(Json(1)));  // closed
}

// A model worker over a back end that answers every prompt with `answer`, and a preprocessor that gives
// `context_line` (none when empty).
std::shared_ptr<const prose_compress::llm::worker::LlmWorker> scripted_worker(std::string answer,
                                                                              std::string context_line) {
  namespace worker = prose_compress::llm::worker;
  worker::WorkerSetup setup{.backend = testing::ScriptedBackend::answering(std::move(answer))};
  setup.preprocess =
      [context_line](const worker::PreprocessRequest&) -> std::optional<worker::PreprocessAnswer> {
    if (context_line.empty()) return std::nullopt;
    return worker::PreprocessAnswer{context_line, ""};
  };
  return std::make_shared<const worker::LlmWorker>(worker::spawn_worker(std::move(setup)));
}

TEST_F(PipelineRunTest, WithAModelItsIntentAndContextLineLead) {
  context.llm = scripted_worker("debug", "ctx: lib/parser.py::parse_expression");
  context.llm_config = config::LlmConfig{.enabled = true};
  const PipelineResult result = run("How does tokenize work?");
  EXPECT_EQ(result.intent, "debug");
  EXPECT_NE(result.output.find("ctx: lib/parser.py::parse_expression\n\n## Pivots"), std::string::npos)
      << result.output;
}

TEST_F(PipelineRunTest, AModelThatAnswersJunkLeavesTheRunAsWithoutOne) {
  const PipelineResult without = run("How does tokenize work?");
  context.llm = scripted_worker("### no such intent, 0, 99", "");
  context.llm_config = config::LlmConfig{.enabled = true};
  const PipelineResult with = run("How does tokenize work?");
  EXPECT_EQ(with.intent, without.intent);
  EXPECT_EQ(with.output, without.output);
}

TEST_F(PipelineRunTest, TheModelsPicksMoveToTheFrontOfThePivots) {
  std::vector<capsule::CapsulePivot> pivots;
  for (std::string name : {"a", "b", "c", "d"})
    pivots.push_back(
        {.file_path = name + ".py", .start_line = 1, .end_line = 2, .content = "def " + name + "():"});
  EXPECT_TRUE(numbered_lines(pivots).starts_with("1. a.py::def a(): (L1-L2)\n2. b.py::def b(): (L1-L2)\n"));
  context.llm = scripted_worker("3, 1, 3", "");
  context.llm_config = config::LlmConfig{.enabled = true};
  rerank_pivots(context, "which one", pivots);
  std::string order;
  for (const auto& pivot : pivots) order += pivot.file_path.substr(0, 1);
  EXPECT_EQ(order, "cabd");
}

TEST(ModelAnswers, PickedNumbersKeepOrderAndRepeatsAndSkipWhatDoesNotRead) {
  EXPECT_EQ(picked_numbers("3, 1,+2 , 3", 3), (std::vector<size_t>{2, 0, 1, 2}));
  EXPECT_EQ(picked_numbers("0, 4, -1, +, , x2, 2.5, 99999999999999999999999", 3), std::vector<size_t>{});
}

}  // namespace
}  // namespace zarn::mcp::pipeline
