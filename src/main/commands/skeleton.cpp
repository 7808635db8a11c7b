#include "main/commands/skeleton.hpp"

#include <fmt/core.h>

#include <cstdio>

#include "base/text.hpp"
#include "config/repo_config.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/file_hash.hpp"
#include "main/commands/oversized.hpp"
#include "main/commands/query_support.hpp"
#include "parser/detail_level.hpp"
#include "parser/lines.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

namespace skel = parser::skeleton;

constexpr std::string_view kNoSymbols =
    "{} is indexed, but no symbols were extracted from it.\n"
    "\n"
    "zarn indexes declarations - functions, classes, methods, interfaces,\n"
    "types, enums. A file that only exports values declares none, so it\n"
    "indexes to zero nodes. That is expected, not an indexing failure.\n"
    "Common cases:\n"
    "  - config objects:    `export default {{...}}`, `module.exports = {{...}}`\n"
    "  - value exports:     `export const X = \"...\"`\n"
    "  - re-export barrels: `index.ts` / `mod.rs` with only `pub use`\n"
    "  - scripts whose body is top-level statements\n";

// The file's repository, else the working folder's, else the working folder.
fs::path skeleton_root(const fs::path& file, const fs::path& here) {
  if (auto root = utils::find_repo_root(file.is_absolute() ? file : here / file)) return *root;
  return utils::find_repo_root(here).value_or(here);
}

// Relative to the root with "/" separators when the file lies under it; the argument as typed otherwise.
std::string index_path(const fs::path& absolute, const fs::path& root, const fs::path& typed) {
  const fs::path shown =
      utils::starts_with_components(absolute, root) ? absolute.lexically_relative(root) : typed;
  return text::replace_all(text::to_valid_utf8(shown.generic_string()), "\\", "/");
}

// Lines of the file on disk; 0 when it cannot be read or is not UTF-8.
size_t file_lines(const fs::path& path) {
  try {
    const auto content = platform::read_file(path);
    return content && text::is_valid_utf8(*content) ? parser::line_count(*content) : 0;
  } catch (const Error&) {
    return 0;
  }
}

void print_report(const std::vector<db::Node>& nodes, const std::string& path, const fs::path& absolute,
                  skel::DetailLevel level) {
  std::string body;
  for (const auto& node : nodes) {
    body.append(body.empty() ? "" : "\n\n").append(skel::node_skeleton(node, level, "REQUESTED").skeleton);
  }
  const size_t lines = file_lines(absolute);
  const size_t shown = parser::line_count(body);
  // Each entry adds its line range and a blank line, so a file of many short statements (SQL) can have a
  // skeleton longer than itself: "n of m lines" would not be true then.
  const std::string size =
      shown > lines && lines > 0
          ? fmt::format("{} lines: longer than the file's {}", shown, lines)
          : fmt::format("{} of {} lines, {:.0f}% fewer", shown, lines,
                        lines == 0 ? 0.0 : (1.0 - double(shown) / double(lines)) * 100.0);
  write_out(stdout, fmt::format("// zarn skeleton — {} ({} symbols, {})\n"
                                "// Bodies are hidden. To read one: sed -n 'START,ENDp' {}\n\n{}\n",
                                path, nodes.size(), size, path, body));
}

// Why the file is not indexed when its size is the reason: "{size} KB > max_file_size_kb {cap}" and the
// advice; none when it is within the cap, or the settings or the file cannot be read.
std::optional<std::string> oversize_text(const fs::path& root, const fs::path& file) {
  try {
    const uint64_t cap_kb = config::load_repo_config(root).file_size_cap_kb();
    const std::optional<std::string> reason = indexer::incremental::oversize_reason(file, cap_kb);
    if (!reason) return std::nullopt;
    return fmt::format("({}). {}", *reason, size_cap_advice(cap_kb, "it"));
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool has_recorded_hash(const db::GraphDb& index, const std::string& path) {
  try {
    return db::get_file_hash(index, path).has_value();
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

void skeleton(const Skeleton& command) {
  const fs::path here = working_folder();
  const fs::path root = skeleton_root(command.file, here);
  const auto index = open_existing_index(root);
  const fs::path absolute = utils::canonical_or_self(command.file);
  const std::string path = index_path(absolute, root, command.file);
  const auto nodes = index ? db::get_nodes_by_file(*index, path) : std::vector<db::Node>{};
  if (!nodes.empty()) return print_report(nodes, path, absolute, skel::parse_detail_level(command.detail));
  if (index && has_recorded_hash(*index, path)) {
    write_out(stderr, fmt::format(fmt::runtime(kNoSymbols), path));
  } else if (const std::optional<std::string> oversize = oversize_text(root, absolute)) {
    write_out(stderr, fmt::format("{} is too large to be indexed {}", path, *oversize));
  } else {
    write_out(stderr, fmt::format("No nodes found for {}. Have you run `zarn-core index` first?\n", path));
  }
}

}  // namespace zarn::main::commands
