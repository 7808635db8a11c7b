#include "main/hooks/skeleton_gate.hpp"

#include <exception>
#include <vector>

#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/nodes.hpp"
#include "main/hooks/hint_markers.hpp"
#include "parser/lines.hpp"
#include "parser/skeleton.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

namespace skel = parser::skeleton;

// The largest file a stand-in is made for: far above the indexer's default cap, and a bound on what a path
// in a hook's payload can have us read.
constexpr size_t kMaxSourceBytes = 16 * 1024 * 1024;

// `file` relative to `root` when it lies under it without climbing back out.
std::optional<fs::path> relative_under(const fs::path& file, const fs::path& root) {
  if (!utils::starts_with_components(file, root)) return std::nullopt;
  fs::path relative = file.lexically_relative(root);
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return relative;
}

bool already_seen(const fs::path& root, std::string_view session, std::string_view key_path) {
  return !session.empty() && (hint_marker_exists(hint_marker(root, HintFolder::Read, session, key_path)) ||
                              hint_marker_exists(hint_marker(root, HintFolder::Edit, session, key_path)));
}

// Read-only, as every hook opens the index: a hook runs on each tool call of the agent, and the upkeep of a
// writing open scans the whole index; the indexer and the daemon keep it up.
std::optional<std::vector<db::Node>> indexed_symbols(const fs::path& root, std::string_view key_path) {
  const fs::path index = utils::index_db_path(root);
  if (!utils::path_exists(index)) return std::nullopt;
  std::vector<db::Node> nodes = db::get_nodes_by_file(db::GraphDb::open_read_only(index), key_path);
  if (nodes.empty()) return std::nullopt;
  return nodes;
}

bool saves_enough(std::string_view content, std::string_view body, size_t lines) {
  return lines >= kSkeletonMinLines && !content.empty() && !body.empty() &&
         1.0 - static_cast<double>(body.size()) / static_cast<double>(content.size()) >= kSkeletonMinSaving;
}

}  // namespace

std::string hint_key_path(const fs::path& root, const fs::path& file, std::string_view as_given) {
  auto relative = relative_under(file, root);
  if (!relative) relative = relative_under(utils::canonical_or_self(file), root);
  const std::string shown = relative ? relative->generic_string() : std::string(as_given);
  return text::replace_all(text::to_valid_utf8(shown), "\\", "/");
}

std::optional<SkeletonStandIn> qualifying_skeleton(const fs::path& root, const fs::path& file,
                                                   std::string_view as_given, std::string_view session) {
  try {
    SkeletonStandIn stand_in{.key_path = hint_key_path(root, file, as_given)};
    if (already_seen(root, session, stand_in.key_path)) return std::nullopt;
    // Only a regular file, and not a huge one: reading a pipe or a device such as /dev/zero would never end.
    // Anything else throws, and the read goes ahead without a stand-in.
    const auto content = platform::read_regular_file(file, kMaxSourceBytes);
    if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
    stand_in.file_lines = parser::line_count(*content);
    if (stand_in.file_lines < kSkeletonMinLines) return std::nullopt;

    const auto nodes = indexed_symbols(root, stand_in.key_path);
    if (!nodes) return std::nullopt;
    for (const db::Node& node : *nodes) {
      if (!stand_in.body.empty()) stand_in.body += "\n\n";
      stand_in.body += skel::node_skeleton(node, skel::DetailLevel::Standard, "READ").skeleton;
    }
    if (!saves_enough(*content, stand_in.body, stand_in.file_lines)) return std::nullopt;
    stand_in.symbols = nodes->size();
    stand_in.skeleton_lines = parser::line_count(stand_in.body);
    return stand_in;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zarn::main::hooks
