#include "mcp/pipeline/model_calls.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <unordered_set>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "llm/worker.hpp"
#include "mcp/pipeline/sections.hpp"

namespace zarn::mcp::pipeline {
namespace {

namespace worker = prose_compress::llm::worker;
using namespace std::chrono_literals;

constexpr auto kModelDeadline = 5s;
constexpr float kExpansionScoreBar = 20.0f;
constexpr size_t kAnswerTermsLooked = 10;
constexpr size_t kTermsKept = 6;
constexpr int64_t kMostSymbolsNamed = 10;
constexpr size_t kRerankFrom = 3;

// The worker and the settings, when the run may ask the model at all.
const config::LlmConfig* model_settings(const PipelineContext& context) {
  return context.llm && context.llm_config ? &*context.llm_config : nullptr;
}

// The answer's identifier words (runs of letters, digits and '_' that begin with a letter or '_') that the
// task does not hold, in order, once each.
std::vector<std::string> new_words(std::string_view answer, std::string_view task, size_t most) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  const std::string lowered_task = text::to_lower(task);
  std::string word;
  const auto flush = [&] {
    if (!word.empty() && !(word.front() >= '0' && word.front() <= '9') && words.size() < most &&
        lowered_task.find(text::to_lower(word)) == std::string::npos && seen.insert(word).second) {
      words.push_back(word);
    }
    word.clear();
  };
  for (size_t at = 0; at < answer.size();) {
    const char32_t c = text::decode(answer, at);
    if (c == U'_' || text::is_alphanumeric(c)) {
      text::append_utf8(word, c);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

}  // namespace

std::optional<TaskIntent> model_intent(const PipelineContext& context, const PipelineRequest& request) {
  const config::LlmConfig* settings = model_settings(context);
  if (!settings || !settings->intent_detection_llm || request.preset != "auto") return std::nullopt;
  const std::optional<std::string_view> word = worker::ask_t4(*context.llm, request.task, kModelDeadline);
  return word ? intent_named(*word) : std::nullopt;
}

std::optional<std::string> preprocessed_context(const PipelineContext& context, std::string_view task) {
  const config::LlmConfig* settings = model_settings(context);
  if (!settings || !settings->enabled || !settings->smart_preprocess) return std::nullopt;
  worker::Reply answer = worker::send_and_wait(
      *context.llm, {.kind = worker::LlmJobKind::PreprocessTask, .text = std::string(task)},
      std::chrono::milliseconds(settings->preprocess_timeout_ms));
  if (!answer) return std::nullopt;
  std::string_view lines = text::trim(*answer);
  if (!lines.starts_with("ctx:")) return std::nullopt;
  return std::string(lines);
}

std::vector<std::string> model_expansion_terms(const PipelineContext& context, std::string_view task,
                                               float best_score) {
  const config::LlmConfig* settings = model_settings(context);
  if (!settings || !settings->query_expansion_llm || !(best_score < kExpansionScoreBar) || !context.db)
    return {};
  const worker::Reply answer = worker::ask_t5(*context.llm, std::string(task), kModelDeadline);
  if (!answer) return {};
  std::vector<std::string> kept;
  for (std::string& term : new_words(*answer, task, kAnswerTermsLooked)) {
    if (kept.size() == kTermsKept) break;
    int64_t named = 0;
    try {
      named = db::count_nodes_name_like(*context.db, text::to_lower(term));
    } catch (const Error&) {
      continue;
    }
    if (named >= 1 && named <= kMostSymbolsNamed) kept.push_back(std::move(term));
  }
  return kept;
}

std::string numbered_lines(const std::vector<capsule::CapsulePivot>& pivots) {
  std::string lines;
  for (size_t i = 0; i < pivots.size(); ++i) {
    const capsule::CapsulePivot& pivot = pivots[i];
    if (i > 0) lines += '\n';
    lines += fmt::format("{}. {}::{} (L{}-L{})", i + 1, pivot.file_path, first_line_preview(pivot.content),
                         pivot.start_line, pivot.end_line);
  }
  return lines;
}

std::vector<size_t> picked_numbers(std::string_view answer, size_t candidates) {
  std::vector<size_t> picks;
  for (std::string_view piece : text::split(answer, ',')) {
    piece = text::trim(piece);
    if (piece.starts_with('+')) piece.remove_prefix(1);
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) continue;
    if (number == 0 || number > candidates) continue;
    picks.push_back(static_cast<size_t>(number - 1));
  }
  return picks;
}

void rerank_pivots(const PipelineContext& context, std::string_view task,
                   std::vector<capsule::CapsulePivot>& pivots) {
  const config::LlmConfig* settings = model_settings(context);
  if (!settings || !settings->reranking_llm || pivots.size() < kRerankFrom) return;
  const worker::Reply answer = worker::send_and_wait(
      *context.llm,
      {.kind = worker::LlmJobKind::AskT7, .text = std::string(task), .context = numbered_lines(pivots)},
      kModelDeadline);
  if (!answer) return;
  std::vector<capsule::CapsulePivot> ordered;
  std::vector<bool> taken(pivots.size(), false);
  for (size_t pick : picked_numbers(*answer, pivots.size())) {
    if (taken[pick]) continue;
    taken[pick] = true;
    ordered.push_back(pivots[pick]);
  }
  for (size_t i = 0; i < pivots.size(); ++i) {
    if (!taken[i]) ordered.push_back(std::move(pivots[i]));
  }
  pivots = std::move(ordered);
}

}  // namespace zarn::mcp::pipeline
