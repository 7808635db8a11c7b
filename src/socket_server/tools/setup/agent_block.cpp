#include "socket_server/tools/setup/agent_block.hpp"

#include "base/regex.hpp"
#include "utils/managed_block.hpp"

namespace zarn::socket_server::tools::setup {
namespace {

// A start marker of any version, or of none.
const Regex& start_marker() {
  static const Regex pattern(R"(<!-- zarn(?:\s+v[\d.]+)? -->)");
  return pattern;
}

// The text with every start marker written as this version's, so that one search finds all blocks.
std::string with_current_start_markers(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (const Regex::Match& match : start_marker().find_all(text)) {
    out.append(text.substr(from, match.span.start - from)).append(kBlockStart);
    from = match.span.end;
  }
  return out.append(text.substr(from));
}

constexpr utils::BlockMarkers kMarkers{kBlockStart, kBlockEnd};

}  // namespace

std::string place_agent_block(std::string_view text, std::string_view body, std::string_view gap) {
  const std::string current = with_current_start_markers(text);
  const std::string block = std::string(kBlockStart).append("\n").append(body).append(kBlockEnd);
  return utils::place_managed_block(current, utils::find_managed_blocks(current, kMarkers), block, gap).text;
}

std::string remove_agent_blocks(std::string_view text) {
  const std::string current = with_current_start_markers(text);
  const std::vector<utils::BlockSpan> blocks = utils::find_managed_blocks(current, kMarkers);
  if (blocks.empty()) return std::string(text);
  return utils::remove_managed_blocks(current, blocks);
}

}  // namespace zarn::socket_server::tools::setup
