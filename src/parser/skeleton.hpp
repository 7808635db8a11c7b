#pragma once
// Skeletons: the text that stands for a symbol when its whole source would cost too many tokens, the
// declaration line with its body replaced by a note of how many lines it hides, and for a type an outline of
// its members. The indexer renders the standard and minimal levels once and stores them with each node;
// the skeleton command, the daemon, context capsules and agent hooks read views. Pure functions of their
// arguments: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace zarn::parser::skeleton {

// Callers map their own words: "minimal" and "detailed", any other word meaning `Standard`.
enum class DetailLevel : uint8_t { Minimal = 0, Standard = 1, Detailed = 2 };

// One node's skeleton as handed to an agent. Owns its texts.
struct SkeletonView {
  std::string file_path;
  std::string fqn;
  std::string skeleton;      // "@<start>-<end>\n" and the skeleton text
  std::string relationship;  // the caller's label: "REQUESTED", "READ", a capsule item's relationship
  // (1 - skeleton lines / node lines) x 100; negative when the skeleton is the longer. Node lines are
  // end - start + 1, or 1 when the end lies before the start.
  float token_reduction_pct = 0;
};

// The skeleton text of a node at a level, chosen by its language group and type. Never fails: absent
// fields take fallbacks (a synthesized header, no doc piece, an empty excerpt).
std::string render_skeleton(const db::Node& node, DetailLevel level);

// The view of a node: the cached `skeleton_minimal` or `skeleton_standard` when present for that level
// (as stored, even when empty), otherwise rendered; `Detailed` always renders.
SkeletonView node_skeleton(const db::Node& node, DetailLevel level, std::string_view relationship);

// The outline of a type's source: its declaration line, at most 24 member lines with nested bodies
// collapsed to one line, and its closing lines; comments, attributes and annotations dropped.
std::string outline_type_body(std::string_view source);

// The first `count` lines of the text, as views into it; fewer when it has fewer.
std::vector<std::string_view> take_lines(size_t count, std::string_view text);
// Those lines joined with `separator`.
std::string join_lines(std::string_view text, size_t count, std::string_view separator);
// The first line; none when the text has no lines (an empty first line is a line).
std::optional<std::string_view> first_line(std::string_view text);
// "/**\n * " + the first three lines joined with spaces + "\n */\n".
std::string doc_comment_block(std::string_view text);
// "/** " + the first three lines joined with spaces + " */\n".
std::string doc_comment_line(std::string_view text);

}  // namespace zarn::parser::skeleton
