#pragma once
// zarn's section in an agent instruction file that belongs to the user (`CLAUDE.md`, `AGENTS.md`): the text
// between a start marker, which names the version that wrote it, and an end marker. Writing it again
// replaces the section, and the sections of earlier versions, in place and keeps everything else. Works on
// the text; callers read and write the file. Any thread.

#include <string>
#include <string_view>

#include "utils/managed_block.hpp"

namespace zarn::socket_server::tools::setup {

inline constexpr std::string_view kBlockStart = "<!-- zarn v3.2.0 -->";
inline constexpr std::string_view kBlockEnd = utils::kAgentBlockEnd;

// `text` with one block holding `body` (which ends in a newline): in place of the first block found, the
// others dropped, or appended when there is none. `gap` parts the text in front from the block.
std::string place_agent_block(std::string_view text, std::string_view body, std::string_view gap = "\n");

// `text` without its blocks of any version, each dropped with the blank space in front of it. A start marker
// left without its end stays, as the user's text around it does.
std::string remove_agent_blocks(std::string_view text);

}  // namespace zarn::socket_server::tools::setup
