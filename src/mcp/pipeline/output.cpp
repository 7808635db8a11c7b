#include "mcp/pipeline/output.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <span>

#include "mcp/pipeline/notes.hpp"
#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

void append_fenced(std::string& out, std::string_view code, std::string_view language) {
  if (code.empty()) return;
  const std::string fence = code_fence(code);
  out += fmt::format("{}{}\n{}", fence, language, code);
  if (code.back() != '\n') out += '\n';
  out += fence + "\n";
}

std::string_view pivot_heading(const Findings& f) {
  if (f.compact) return "## Pivots\n";
  return f.full_content ? "## Pivots (Full Content)\n" : "## Pivots (Skeletons)\n";
}

void render_pivots(std::string& out, const Findings& f) {
  out += pivot_heading(f);
  if (f.pivots.empty()) {
    out += "No pivot found for this task.";
    if (!f.unmatched_words.empty()) {
      out += " Words the index does not know:";
      for (size_t i = 0; i < f.unmatched_words.size(); ++i)
        out += fmt::format("{} `{}`", i ? "," : "", f.unmatched_words[i]);
      out += ".";
    }
    out += "\n\n";
    return;
  }
  size_t not_shipped = 0;
  for (const PivotView& view : f.pivots) {
    const capsule::CapsulePivot& p = view.pivot;
    out += fmt::format("### {}\n`{}:{}-{}`", p.node.fqn.empty() ? p.file_path : p.node.fqn, p.file_path,
                       p.start_line, p.end_line);
    if (f.several_repos) out += fmt::format(" · repo: {}", p.repo);
    if (!p.why.empty()) out += fmt::format(" · {}", p.why);
    if (view.not_shipped) {
      out += " · not shipped";
      ++not_shipped;
    }
    if (view.outline) {
      out += " · lossy outline";
    } else if (!view.source) {
      out += " · skeleton";
    }
    if (view.vref) out += fmt::format(" · {}", *view.vref);
    out += "\n";
    append_fenced(out, view.shown, view.fence_language);
  }
  if (not_shipped > 0)
    out += fmt::format("> {} pivot(s) are not shipped: {} leaves their files out of the package\n",
                       not_shipped, f.delivery_source);
  if (!f.legend.empty()) out += f.legend;
  out += "\n";
}

void render_supporting(std::string& out, const Findings& f, size_t kept) {
  if (f.supporting.empty() || kept == 0) return;
  out += "## Supporting Symbols\n";
  for (const capsule::CapsuleSupporting& item :
       std::span(f.supporting).first(std::min(kept, f.supporting.size()))) {
    out += fmt::format("- `{}` · {} · {}", item.fqn.empty() ? item.file_path : item.fqn, item.relationship,
                       item.file_path);
    if (f.several_repos) out += fmt::format(" · repo: {}", item.repo);
    out += "\n";
    append_fenced(out, item.skeleton, "");
  }
  out += "\n";
}

void render_ambiguities(std::string& out, const Findings& f) {
  if (f.ambiguities.empty()) return;
  out += "## Ambiguities\n";
  for (const auto& a : f.ambiguities) {
    out += fmt::format("- `{}`: {} definitions, {} shown", a.name, a.total, a.shown);
    for (size_t i = 0; i < a.samples.size(); ++i) out += fmt::format("{} {}", i ? "," : ":", a.samples[i]);
    out += "\n";
  }
  out += "\n";
}

// Lines of one pivot's blast radius until the section's share is spent, and how many were left out.
void render_impact(std::string& out, const Findings& f, bool details) {
  if (f.impact.empty()) return;
  out += "## Impact\n";
  const size_t start = out.size();
  for (const PivotImpact& impact : f.impact) {
    if (impact.sites.empty()) {
      out += fmt::format("**{}**: no dependents in indexed files\n", impact.fqn);
      continue;
    }
    out += fmt::format("**{}**: {} dependent site(s) in {} file(s)\n", impact.fqn, impact.sites.size(),
                       impact.files);
    if (!details) continue;
    size_t shown = 0;
    for (const ImpactSite& site : impact.sites) {
      std::string line = fmt::format("- `{}:{}`", site.file_path, site.line);
      if (!site.fqn.empty()) line += fmt::format(" {}", short_name(site.fqn));
      line += fmt::format(" ({}, depth {})\n", site.edge_type, site.depth);
      if (estimate_tokens(std::string_view(out).substr(start)) + estimate_tokens(line) > f.impact_tokens)
        break;
      out += line;
      ++shown;
    }
    if (shown < impact.sites.size())
      out += fmt::format("- … +{} more not shown\n", impact.sites.size() - shown);
  }
  out += "\n";
}

void render_flow(std::string& out, const Findings& f) {
  if (!f.flow) return;
  out += "## Flow\n";
  if (f.flow->paths.empty()) {
    out += fmt::format("No path between `{}` and `{}` in the index.\n\n", f.flow->from_fqn, f.flow->to_fqn);
    return;
  }
  for (size_t i = 0; i < f.flow->paths.size(); ++i) {
    const auto& path = f.flow->paths[i];
    out += fmt::format("{}.", i + 1);
    for (size_t n = 0; n < path.nodes.size(); ++n)
      out += fmt::format("{} `{}`", n ? " →" : "", path.nodes[n].fqn);
    if (!path.edges_description.empty()) out += fmt::format(" ({})", fmt::join(path.edges_description, ", "));
    out += "\n";
  }
  out += "\n";
}

void render_rules(std::string& out, const Findings& f) {
  if (f.rules.empty()) return;
  out += "## Rules\n";
  for (const auto& rule : f.rules)
    out += fmt::format("- {} (scope `{}`)\n", rule.rule_text, rule.scope_pattern);
  out += "\n";
}

void render_failed(std::string& out, const Findings& f) {
  if (f.failed.empty()) return;
  out += "## Failed Steps\n";
  for (const FailedStep& step : f.failed) out += fmt::format("- {}: {}\n", step.step, step.error);
  out += "\n";
}

}  // namespace

std::string render_answer(const Findings& f, const Shrink& shrink) {
  std::string out = fmt::format("# Context · intent: {}\n\n", f.intent);
  if (!f.notes.empty()) out += f.notes + "\n";
  if (!f.preprocessed.empty()) out += f.preprocessed + "\n\n";
  render_pivots(out, f);
  render_supporting(out, f, shrink.supporting_kept.value_or(f.supporting.size()));
  render_ambiguities(out, f);
  render_impact(out, f, !shrink.drop_impact_details);
  if (!shrink.drop_flow) render_flow(out, f);
  render_memory_section(
      out, f.memories,
      shrink.compact_memory ? kCompactMemory : (f.compact ? kPipelineMemory : kSessionMemory));
  render_rules(out, f);
  out += render_not_indexed_block(f.not_indexed);
  render_failed(out, f);
  return out;
}

}  // namespace zarn::mcp::pipeline
