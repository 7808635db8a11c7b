#pragma once
// The one managed-block writer: zarn keeps its own section inside files that belong to the user (git hooks,
// agent rule files), between a start and an end marker. Writing it again replaces that section in place, or
// appends it when there is none; the user's text around and between sections is never lost. These work on
// the text; callers read and write the file. Any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::utils {

struct BlockMarkers {
  std::string_view start;
  std::string_view end;
};

// Bytes [begin, end) of one managed block: a start marker through the end marker that follows it.
struct BlockSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The blocks in text order, markers matched as plain substrings. A block is a start marker and the next end
// marker with no other start marker between them, so a start marker left without its end (a half-deleted
// block) never swallows the user's text up to some later block. Unpaired markers stay ordinary text.
std::vector<BlockSpan> find_managed_blocks(std::string_view text, const BlockMarkers& markers);

struct PlacedBlock {
  std::string text;
  bool replaced = false;  // false: appended
};

// `block` (markers included) in place of the first of `blocks`; the other blocks are dropped with the
// blank space in front of them, which collapses duplicates into one. The text in front of the block loses its
// trailing blank space and is parted from it by `gap`; the block ends in a newline, and what follows it
// keeps its text but not its leading newlines (nothing when it is only blank space). Without blocks, `block`
// goes at the end on the same terms.
PlacedBlock place_managed_block(std::string_view text, std::span<const BlockSpan> blocks,
                                std::string_view block, std::string_view gap = "\n");

// The text without `blocks`, each dropped with the blank space in front of it.
std::string remove_managed_blocks(std::string_view text, std::span<const BlockSpan> blocks);

// zarn's section in an agent instruction file that belongs to the user (`CLAUDE.md`, `AGENTS.md`): a start
// marker line that names the version that wrote it ("<!-- zarn v3.2.0 -->", or "<!-- zarn -->" before
// versions) through the end marker line.
inline constexpr std::string_view kAgentBlockEnd = "<!-- /zarn -->";
// Whether `line`, blanks around it aside, is the start marker of zarn's section of some version.
bool is_agent_block_start(std::string_view line);

// For files that zarn and others each add whole lines to (`.zarn/.gitattributes`): `text` with each line of
// `lines` that no line of it equals, blanks around them aside, appended in order. Everything already in
// `text` stays as it is.
std::string with_missing_lines(std::string_view text, std::string_view lines);

}  // namespace zarn::utils
