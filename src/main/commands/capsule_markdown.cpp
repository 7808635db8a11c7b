// The Markdown form of a capsule, as the `capsule` command prints it. It reads the capsule's JSON form, the
// one the daemon answers with, so that a capsule from the daemon and one built here print alike; members
// that are missing or of another type print as empty.

#include <fmt/core.h>

#include "base/json.hpp"
#include "main/commands/capsule.hpp"
#include "mcp/pipeline/sections_fences.hpp"
#include "parser/language.hpp"

namespace zarn::main::commands {
namespace {

// A number as JSON writes it; "-" when absent.
std::string number_of(const Json& value, const char* key) {
  auto it = value.find(key);
  return it != value.end() && it->is_number() ? it->dump() : std::string("-");
}

const Json& list_of(const Json& value, const char* key) {
  static const Json kEmpty = Json::array();
  auto it = value.find(key);
  return it != value.end() && it->is_array() ? *it : kEmpty;
}

const Json& object_of(const Json& value, const char* key) {
  static const Json kEmpty = Json::object();
  auto it = value.find(key);
  return it != value.end() && it->is_object() ? *it : kEmpty;
}

// Fenced, labelled with the file's language when it has one.
std::string code_block(std::string_view code, std::string_view path) {
  const std::string fence = mcp::pipeline::code_fence(code);
  const std::optional<parser::Language> language = parser::detect_language(path);
  const std::string_view label = language ? parser::language_name(*language) : "";
  return fmt::format("{}{}\n{}{}{}\n", fence, label, code, code.ends_with('\n') ? "" : "\n", fence);
}

// "repo:" in front of the path when the capsule spans several repositories.
std::string place(const Json& item, bool name_repo) {
  const std::string repo = json::text_or(item, "repo");
  return name_repo && !repo.empty() ? repo + ":" + json::text_or(item, "file_path")
                                    : json::text_or(item, "file_path");
}

std::string summary(const Json& capsule) {
  const Json& budget = object_of(capsule, "token_budget");
  const Json& stats = object_of(capsule, "graph_stats");
  std::string pct = "-";
  if (auto it = budget.find("saving_pct"); it != budget.end() && it->is_number()) {
    pct = fmt::format("{:.0f}%", it->get<double>());
  }
  return fmt::format("intent: {} · {} of {} tokens · {} saved ({}) · {} nodes analyzed · {} ms\n",
                     json::text_or(capsule, "intent"), number_of(budget, "used"), number_of(budget, "total"),
                     number_of(budget, "saved"), pct, number_of(stats, "nodes_analyzed"),
                     number_of(stats, "query_time_ms"));
}

void pivots(std::string& out, const Json& capsule, bool name_repo) {
  const Json& list = list_of(capsule, "pivots");
  if (list.empty()) {
    out += "\nNo symbol of the index matches the question.\n";
    return;
  }
  out += "\n## Pivots\n";
  for (const Json& pivot : list) {
    if (!pivot.is_object()) continue;
    out += fmt::format("\n### `{}:{}-{}`\n{} (score {})\n", place(pivot, name_repo),
                       number_of(pivot, "start_line"), number_of(pivot, "end_line"),
                       json::text_or(pivot, "why"), number_of(pivot, "relevance_score"));
    out += code_block(json::text_or(pivot, "content"), json::text_or(pivot, "file_path"));
  }
}

void supporting(std::string& out, const Json& capsule, bool name_repo) {
  const Json& list = list_of(capsule, "supporting");
  if (list.empty()) return;
  out += "\n## Supporting\n";
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    out += fmt::format("\n- `{}` — {}\n", place(item, name_repo), json::text_or(item, "relationship"));
    out += code_block(json::text_or(item, "skeleton"), "");
  }
}

void the_rest(std::string& out, const Json& capsule) {
  if (const Json& list = list_of(capsule, "ambiguities"); !list.empty()) {
    out += "\n## Ambiguities\n";
    for (const Json& ambiguity : list) {
      if (!ambiguity.is_object()) continue;
      std::string samples;
      for (const Json& sample : list_of(ambiguity, "samples")) {
        if (sample.is_string()) samples += (samples.empty() ? "" : ", ") + sample.get<std::string>();
      }
      out += fmt::format("- `{}`: {} definitions, {} shown: {}\n", json::text_or(ambiguity, "name"),
                         number_of(ambiguity, "total"), number_of(ambiguity, "shown"), samples);
    }
  }
  if (const Json& list = list_of(capsule, "memories"); !list.empty()) {
    out += "\n## Memory\n";
    for (const Json& hit : list) {
      if (hit.is_object())
        out += fmt::format("- [{}] {}\n", json::text_or(hit, "obs_type"), json::text_or(hit, "content"));
    }
  }
  if (const Json& list = list_of(capsule, "rules"); !list.empty()) {
    out += "\n## Project rules\n";
    for (const Json& rule : list) {
      if (!rule.is_object()) continue;
      std::string confidence = "-";
      if (auto it = rule.find("confidence"); it != rule.end() && it->is_number()) {
        confidence = fmt::format("{:.2f}", it->get<double>());
      }
      out += fmt::format("- {} ({}, confidence {})\n", json::text_or(rule, "rule_text"),
                         json::text_or(rule, "scope"), confidence);
    }
  }
  if (const std::string hint = json::text_or(capsule, "feedback_hint"); !hint.empty())
    out += fmt::format("\n> {}\n", hint);
}

}  // namespace

std::string capsule_markdown(const Json& capsule, std::string_view query) {
  std::string out = fmt::format("# Context capsule: {}\n\n", query);
  out += summary(capsule);
  const bool name_repo = list_of(object_of(capsule, "graph_stats"), "repos_queried").size() > 1;
  pivots(out, capsule, name_repo);
  supporting(out, capsule, name_repo);
  the_rest(out, capsule);
  return out;
}

}  // namespace zarn::main::commands
