// The Markdown form of a capsule, as the `capsule` command prints it.

#include <fmt/core.h>

#include "main/commands/capsule.hpp"
#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::main::commands {
namespace {

namespace mc = mcp::capsule;

std::string code_block(std::string_view code, std::string_view language) {
  const std::string fence = mcp::pipeline::code_fence(code);
  const std::string_view label = language == "unknown" ? "" : language;
  return fmt::format("{}{}\n{}{}{}\n", fence, label, code, code.ends_with('\n') ? "" : "\n", fence);
}

std::string summary(const mc::ContextCapsule& capsule) {
  const mc::TokenBudget& budget = capsule.token_budget;
  return fmt::format("intent: {} · {} of {} tokens · {} saved ({:.0f}%) · {} nodes analyzed · {} ms\n",
                     capsule.intent, budget.used, budget.total, budget.saved, budget.saving_pct,
                     capsule.graph_stats.nodes_analyzed, capsule.graph_stats.query_time_ms);
}

void pivots(std::string& out, const mc::ContextCapsule& capsule) {
  if (capsule.pivots.empty()) {
    out += "\nNo symbol of the index matches the question.\n";
    return;
  }
  out += "\n## Pivots\n";
  for (const mc::CapsulePivot& pivot : capsule.pivots) {
    out += fmt::format("\n### {}\n`{}:{}-{}`{} — {} (score {})\n", pivot.node.fqn, pivot.file_path,
                       pivot.start_line, pivot.end_line, pivot.skeleton ? " (skeleton)" : "", pivot.why,
                       pivot.relevance_score);
    out += code_block(pivot.content, pivot.node.language);
  }
}

void supporting(std::string& out, const mc::ContextCapsule& capsule) {
  if (capsule.supporting.empty()) return;
  out += "\n## Supporting\n";
  for (const mc::CapsuleSupporting& item : capsule.supporting) {
    out += fmt::format("\n- {} — {}\n", item.fqn, item.relationship);
    out += code_block(item.skeleton, "");
  }
}

void the_rest(std::string& out, const mc::ContextCapsule& capsule) {
  if (!capsule.ambiguities.empty()) {
    out += "\n## Ambiguities\n";
    for (const auto& ambiguity : capsule.ambiguities) {
      std::string samples;
      for (const std::string& sample : ambiguity.samples) samples += (samples.empty() ? "" : ", ") + sample;
      out += fmt::format("- `{}`: {} definitions, {} shown: {}\n", ambiguity.name, ambiguity.total,
                         ambiguity.shown, samples);
    }
  }
  if (!capsule.memories.empty()) {
    out += "\n## Memory\n";
    for (const auto& hit : capsule.memories) out += fmt::format("- [{}] {}\n", hit.obs_type, hit.content);
  }
  if (!capsule.rules.empty()) {
    out += "\n## Project rules\n";
    for (const auto& rule : capsule.rules) {
      out +=
          fmt::format("- {} ({}, confidence {:.2f})\n", rule.rule_text, rule.scope_pattern, rule.confidence);
    }
  }
  if (capsule.feedback_hint) out += fmt::format("\n> {}\n", *capsule.feedback_hint);
}

}  // namespace

std::string capsule_markdown(const mc::ContextCapsule& capsule, std::string_view query) {
  std::string out = fmt::format("# Context capsule: {}\n\n", query);
  out += summary(capsule);
  pivots(out, capsule);
  supporting(out, capsule);
  the_rest(out, capsule);
  return out;
}

}  // namespace zarn::main::commands
