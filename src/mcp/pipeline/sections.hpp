#pragma once
// The text operations on the pipeline's and the capsule renderers' Markdown: one text of level-two
// sections ("## "), pivots under level-three heads ("### "). The renderers build with them and the
// pipeline's shrink stages cut with them when an answer is over its cap. Headings are sought only on lines
// of their own outside fenced code, since shown code may hold any line. Every operation returns a new text
// or appends to one the caller owns, never fails and reads no storage: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/search.hpp"

namespace zarn::mcp::pipeline {

// Opens the notice that ends an answer the shrink stages cut.
inline constexpr std::string_view kTruncationNotice = "## ⚠ TRUNCATED";

// Whether the text has the section: a line "## {name}" outside fenced code.
bool has_section(std::string_view text, std::string_view name);
// The text without the section, from its heading line to the next level-two heading (or the end); the
// level-three items inside go with it. An absent section leaves the text as it is.
std::string remove_section(std::string_view text, std::string_view name);
// The insertion placed just before the truncation notice, or appended when there is none.
std::string insert_before_truncation_notice(std::string_view text, std::string_view insertion);

// The pivot section ("## Pivots", "## Pivots (Full Content)" or "## Pivots (Skeletons...)") cut down to
// each item's head, its second line, its first line of code and a note of how many lines were hidden.
// A fence that an item opens is closed after the note.
std::string minimize_pivots(std::string_view text);

// How one caller shows memory hits: under which heading, how many, and how long a content stays whole.
struct MemorySectionShape {
  std::string_view name;
  size_t max_hits = 0;
  size_t content_limit = 0;  // bytes
};
inline constexpr MemorySectionShape kPipelineMemory{"Memory", 8, 280};
inline constexpr MemorySectionShape kSessionMemory{"Session Memory", 8, 280};
inline constexpr MemorySectionShape kCompactMemory{"Memory", 4, 140};

// Appends the memory section: a line per hit, a longer content cut to its first 200 bytes with a note of
// how to fetch it whole, and a count of the hits not shown. Appends nothing without hits.
void render_memory_section(std::string& out, const std::vector<memory::MemoryHit>& hits,
                           const MemorySectionShape& shape);

// The finished answer at the requested prose level (absent: lite), code and the `keep_verbatim` names
// untouched; the full and ultra levels open with a line saying so. `tokens_used` drops by a quarter of
// the bytes saved, not below 0. A fence the answer leaves open is closed first, so that its code stays
// code.
std::string apply_prose_level(std::string rendered, std::optional<std::string_view> prose_compression,
                              const std::vector<std::string>& keep_verbatim, uint64_t& tokens_used);

// Line and name helpers; each result is a view into the given text.
// The first line, trimmed, at most 60 characters.
std::string_view first_line_preview(std::string_view text);
// The member after the last "::" of a qualified name, else the file name after the last "/".
std::string_view short_name(std::string_view name);

}  // namespace zarn::mcp::pipeline
