#include <fmt/core.h>

#include <filesystem>

#include "base/log.hpp"
#include "base/time.hpp"
#include "config/delivery_filter.hpp"
#include "ir/codec/encode.hpp"
#include "mcp/pipeline/compact_ir.hpp"
#include "mcp/pipeline/run_steps.hpp"
#include "mcp/pipeline/steps_capsule.hpp"
#include "mcp/pipeline/vref_markers.hpp"
#include "parser/language.hpp"
#include "parser/skeleton.hpp"

namespace zarn::mcp::pipeline {
namespace {

// Pivots of the compact mode that show their source before outlines take over.
constexpr size_t kSourcePivots = 3;

std::string skeleton_of(const capsule::CapsulePivot& pivot) {
  if (pivot.skeleton) return pivot.content;
  if (pivot.node.skeleton_standard && !pivot.node.skeleton_standard->empty())
    return *pivot.node.skeleton_standard;
  return parser::skeleton::render_skeleton(pivot.node, parser::skeleton::DetailLevel::Standard);
}

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::pipeline";

// The compact mode's outline of a pivot's code and the marker that gives its source back. The outline
// replaces the text otherwise shown only when it is shorter.
struct CompactView {
  const PipelineContext& context;
  const PipelineRequest& request;
  ir::vref::VrefCache& store;
  std::vector<const db::GraphDb*> repos;
  KindVocabulary vocabulary = build_kind_vocabulary();
  CompactLegend legend;
  int64_t now = time::unix_seconds(time::SystemClock::now());

  void apply(PivotView& view) {
    const db::Node& node = view.pivot.node;
    const auto language = parser::detect_language(node.file_path);
    if (!node.raw_body || !language) return;
    try {
      const ir::ZarnIR ir = ir::codec::encode(*node.raw_body, *language, node.file_path, node.name);
      CompactIrText compact = render_ir_compact(vocabulary, ir);
      const bool outline = !view.source && !compact.text.empty() && compact.text.size() < view.shown.size();
      view.vref = store_vref_marker(store, request.session_id, node, ir, outline ? compact.text : view.shown,
                                    repos, now);
      if (!outline) return;
      view.shown = std::move(compact.text);
      view.outline = true;
      view.fence_language.clear();
      legend.add(compact);
    } catch (const Error& e) {
      log::debug(kLogTarget, "no outline for {}: {}", node.fqn, e.message());
    }
  }
};

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void view_pivots(const PipelineContext& context, const PipelineRequest& request,
                 const std::vector<capsule::CapsulePivot>& pivots, Findings& findings) {
  const auto delivery = config::load_delivery_ignore_rules(context.root);
  std::optional<ir::vref::VrefCache> own_store;
  std::optional<CompactView> compact;
  if (findings.compact) {
    if (!context.v2_cache) own_store.emplace(context.db.get());
    compact.emplace(CompactView{context, request, context.v2_cache ? *context.v2_cache : *own_store, {}});
    for (const QueryRepo& repo : context.repos) compact->repos.push_back(repo.db.get());
  }
  if (delivery) findings.delivery_source = delivery->source;
  for (size_t i = 0; i < pivots.size(); ++i) {
    const capsule::CapsulePivot& pivot = pivots[i];
    PivotView view{.pivot = pivot,
                   .fence_language = pivot.node.language == "unknown" ? "" : pivot.node.language};
    const bool content = findings.full_content && (!findings.compact || i < kSourcePivots);
    if (content) {
      view.shown = pivot.content;
      view.source = !pivot.skeleton;
    } else {
      view.shown = skeleton_of(pivot);
    }
    if (delivery && context.root) {
      const QueryRepo* repo = nullptr;
      for (const QueryRepo& r : context.repos)
        if (r.alias == pivot.repo) repo = &r;
      if (repo && same_folder(repository_root(*repo->db), *context.root))
        view.not_shipped = delivery->classify(pivot.file_path) == config::DeliveryMatch::excluded;
    }
    if (compact && !view.source) compact->apply(view);
    findings.pivots.push_back(std::move(view));
  }
  if (compact) findings.legend = render_compact_legend(compact->legend);
}

}  // namespace zarn::mcp::pipeline
