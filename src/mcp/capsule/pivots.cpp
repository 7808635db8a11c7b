// Pivots: the hits at or above the score floor, each shown as its body (a window of a long one), its
// skeleton when the body does not fit, or, for the first, its body cut at a line.

#include <optional>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/search/body_focus.hpp"
#include "mcp/capsule/build.hpp"
#include "mcp/capsule/parts.hpp"
#include "mcp/pipeline/word_tests.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::capsule {
namespace {

namespace qe = graph::query_engine;

constexpr size_t kMaxCodeCandidates = 3;
constexpr uint32_t kWindowLines = 60;
constexpr std::string_view kModule = "module";

// What a pivot shows, with the lines of the file it stands for.
struct Shown {
  std::string content;
  uint32_t start_line = 0;
  uint32_t end_line = 0;
};

// The byte offset of the start of line `index` (from 0) of the text; its size past the last line.
size_t line_offset(std::string_view text, size_t index) {
  size_t offset = 0;
  for (size_t line = 0; line < index && offset < text.size(); ++line) {
    const size_t end = text.find('\n', offset);
    offset = end == std::string_view::npos ? text.size() : end + 1;
  }
  return offset;
}

size_t line_count(std::string_view text) {
  if (text.empty()) return 0;
  size_t lines = 1;
  for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\n';
  return lines;
}

// The body as indexed, or the window of a long one that best matches the question (its first lines when
// no line does). A node without a body shows its signature and docstring, else its name.
Shown body_of(const db::Node& node, std::string_view query) {
  if (!node.raw_body) {
    std::string text = node.signature.value_or("");
    if (node.docstring && !node.docstring->empty()) text += (text.empty() ? "" : "\n") + *node.docstring;
    return {text.empty() ? node.name : std::move(text), node.start_line, node.end_line};
  }
  const std::string_view body = *node.raw_body;
  const size_t lines = line_count(body);
  if (lines <= kWindowLines) {
    return {std::string(body), node.start_line, node.start_line + static_cast<uint32_t>(lines) - 1};
  }
  const auto window = qe::focus_body_lines(body, node.start_line, query, kWindowLines);
  const uint32_t first = window ? window->first : node.start_line;
  const uint32_t last = window ? window->second : node.start_line + kWindowLines - 1;
  const size_t from = line_offset(body, first - node.start_line);
  const size_t to = line_offset(body, last - node.start_line + 1);
  return {std::string(body.substr(from, to - from)), first, last};
}

// The skeleton text without its "@start-end" line: the pivot states its lines itself.
std::string skeleton_of(const db::Node& node, parser::skeleton::DetailLevel level) {
  std::string text = parser::skeleton::node_skeleton(node, level, "").skeleton;
  if (text.starts_with('@')) text.erase(0, std::min(text.size(), text.find('\n') + 1));
  return text;
}

// The whole lines of `shown` that fit in `tokens`; the first line cut at a character when none does.
Shown cut_to(Shown shown, uint64_t tokens) {
  const size_t max_bytes = tokens * 4;
  size_t keep = 0;
  uint32_t lines = 0;
  for (size_t end = shown.content.find('\n'); end != std::string::npos && end + 1 <= max_bytes;
       end = shown.content.find('\n', end + 1)) {
    keep = end + 1;
    ++lines;
  }
  if (lines == 0) {
    keep = text::floor_char_boundary(shown.content, std::min(max_bytes, shown.content.size()));
    lines = 1;
  }
  shown.content.resize(keep);
  shown.end_line = std::min(shown.end_line, shown.start_line + lines - 1);
  return shown;
}

// A module node holds no body of its own: it shows the outline of its file.
Shown module_outline(detail::Build& build, const db::Node& node) {
  std::vector<db::Node> members;
  try {
    members = db::get_nodes_by_file(*build.engine().db, node.file_path);
  } catch (const Error&) {
    return {node.name, node.start_line, node.end_line};
  }
  std::erase_if(members, [&](const db::Node& member) { return member.id == node.id; });
  build.nodes_analyzed += members.size();
  return {detail::file_outline(node.file_path, members), node.start_line, node.end_line};
}

// Whether the node lies inside the source an earlier pivot of its file shows.
bool inside_shown(const db::Node& node, const std::vector<CapsulePivot>& pivots) {
  for (const CapsulePivot& pivot : pivots) {
    if (!pivot.skeleton && pivot.file_path == node.file_path && pivot.start_line <= node.start_line &&
        node.end_line <= pivot.end_line) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<qe::ScoredNode> non_doc_nodes(const std::vector<qe::ScoredNode>& hits, bool include_tests) {
  std::vector<qe::ScoredNode> code;
  for (const qe::ScoredNode& hit : hits) {
    if (code.size() == kMaxCodeCandidates) break;
    if (detail::is_documentation(hit.node)) continue;
    if (!include_tests && (hit.node.is_test || utils::is_test_file(hit.node.file_path))) continue;
    code.push_back(hit);
  }
  return code;
}

namespace detail {

bool is_documentation(const db::Node& node) {
  return node.language == "markdown" || node.language == "json_manifest";
}

std::vector<CapsulePivot> make_pivots(Build& build, const std::vector<qe::ScoredNode>& hits,
                                      Allowance& allowance, std::vector<qe::ScoredNode>& missed) {
  std::vector<std::pair<float, std::string>> scored;
  for (const qe::ScoredNode& hit : hits) scored.emplace_back(hit.score, hit.reason);
  const float floor = pipeline::pivot_floor(scored);

  std::vector<const qe::ScoredNode*> chosen;
  // The first hit of each leading file is a pivot whatever its score, and so is each stand-in of the file
  // pool, which has no score of the search: they keep the places their files' fused ranks gave them.
  for (const qe::ScoredNode& hit : hits) {
    if (hit.score >= floor || build.leading.contains(hit.node.id) || is_stand_in(hit)) chosen.push_back(&hit);
  }
  const bool any_code = std::any_of(chosen.begin(), chosen.end(),
                                    [](const qe::ScoredNode* hit) { return !is_documentation(hit->node); });
  if (!any_code) {
    for (const qe::ScoredNode& code : non_doc_nodes(hits, build.request.include_tests)) {
      for (const qe::ScoredNode& hit : hits) {
        if (hit.node.id == code.node.id) chosen.push_back(&hit);
      }
    }
  }
  for (const qe::ScoredNode& hit : hits) {
    if (std::find(chosen.begin(), chosen.end(), &hit) == chosen.end()) missed.push_back(hit);
  }

  std::vector<CapsulePivot> pivots;
  for (const qe::ScoredNode* hit : chosen) {
    const db::Node& node = hit->node;
    if (inside_shown(node, pivots)) continue;
    const bool module = !node.raw_body && node.type == kModule;
    Shown shown = module ? module_outline(build, node) : body_of(node, build.request.query);
    if (is_documentation(node)) shown.content = build.prose_text(shown.content);
    bool skeleton = module;
    if (!allowance.take(tokens_of(shown.content))) {
      std::string outline = skeleton_of(node, build.detail);
      if (allowance.take(tokens_of(outline))) {
        shown = {std::move(outline), node.start_line, node.end_line};
        skeleton = true;
      } else if (pivots.empty()) {
        shown = cut_to(std::move(shown), allowance.left);
        allowance.take(tokens_of(shown.content));
      } else {
        continue;
      }
    }
    build.shown.insert(node.id);
    pivots.push_back({.repo = build.context.alias,
                      .file_path = node.file_path,
                      .start_line = shown.start_line,
                      .end_line = shown.end_line,
                      .content = std::move(shown.content),
                      .why = hit->reason,
                      .relevance_score = hit->score,
                      .skeleton = skeleton,
                      .node = node});
  }
  return pivots;
}

}  // namespace detail
}  // namespace zarn::mcp::capsule
