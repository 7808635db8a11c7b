#pragma once
// The wording of the coverage notes, which agents read as they stand. Read-only; any thread.
// clang-format off

#include <string_view>

namespace zarn::mcp::pipeline {

// Arguments: percent, language, nodes.
inline constexpr std::string_view kNoParenCallsNote =
    "> {}% of this index is {} and zarn resolves NO calls for it (its call syntax is not paren-anchored) — impact and \"who calls this\" are structural only for those {} symbols\n";
// Arguments: percent, language, nodes, language.
inline constexpr std::string_view kEmptyCallGraphNote =
    "> {}% of this index is {} and its call graph is EMPTY: 0 CALLS edges from {} {} symbols — impact and \"who calls this\" answer nothing here, and a zero from them means \"not measured\", not \"no callers\"\n";
// Arguments: counts, tail.
inline constexpr std::string_view kUnparsedStatus =
    "> not indexed: {} — zarn cannot parse these yet, so callers living in them are INVISIBLE to impact analysis (an empty result means \"none found in indexed files\", not \"none exist\"){}\n";
// Arguments: examples, remainder.
inline constexpr std::string_view kUnparsedStatusTail =
    "; e.g. {}{} — READ these directly when they matter (full list: .zarn/coverage.json)";
inline constexpr std::string_view kNotIndexedHeader =
    "\n## Not indexed, but they match this task\nzarn cannot parse these file types, so they carry NO symbols, NO dependents and NO line ranges here. Read them yourself if the task reaches them:\n";
// Arguments: prefix, count, cap, examples.
inline constexpr std::string_view kOversizedNote =
    "> {}not indexed: {} file(s) over max_file_size_kb = {}{} — their symbols AND the calls they make are INVISIBLE here; full list: .zarn/coverage.json; raise the cap in .zarn/zarn.toml to include them\n";

}  // namespace zarn::mcp::pipeline
// clang-format on
