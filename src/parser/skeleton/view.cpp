#include "parser/lines.hpp"
#include "parser/skeleton.hpp"
#include "parser/skeleton/pieces.hpp"

namespace zarn::parser::skeleton {

std::vector<std::string_view> take_lines(size_t count, std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; lines.size() < count;) {
    const auto line = next_line(rest);
    if (!line) break;
    lines.push_back(*line);
  }
  return lines;
}

std::optional<std::string_view> first_line(std::string_view text) {
  return next_line(text);
}

std::string doc_comment_block(std::string_view text) {
  return "/**\n * " + join_lines(text, 3, " ") + "\n */\n";
}

std::string doc_comment_line(std::string_view text) {
  return "/** " + join_lines(text, 3, " ") + " */\n";
}

SkeletonView node_skeleton(const db::Node& node, DetailLevel level, std::string_view relationship) {
  const std::optional<std::string>* cached = level == DetailLevel::Minimal    ? &node.skeleton_minimal
                                             : level == DetailLevel::Standard ? &node.skeleton_standard
                                                                              : nullptr;
  std::string skeleton = "@" + std::to_string(node.start_line) + "-" + std::to_string(node.end_line) + "\n";
  const size_t position_line = skeleton.size();
  // Indexes written before one-line symbols rendered as their signature cache the longer text.
  const bool use_cache = cached != nullptr && cached->has_value() && !is_one_line(node);
  skeleton += use_cache ? **cached : render_skeleton(node, level);

  const size_t skeleton_lines = line_count(std::string_view(skeleton).substr(position_line));
  const uint32_t span = node.end_line >= node.start_line ? node.end_line - node.start_line : 0;
  const float node_lines = static_cast<float>(span) + 1.0f;
  return SkeletonView{
      .file_path = node.file_path,
      .fqn = node.fqn,
      .skeleton = std::move(skeleton),
      .relationship = std::string(relationship),
      .token_reduction_pct = (1.0f - static_cast<float>(skeleton_lines) / node_lines) * 100.0f,
  };
}

}  // namespace zarn::parser::skeleton
