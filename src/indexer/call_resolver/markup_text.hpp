#pragma once
// Text routines of the two passes that link code no call syntax shows: PHP hook callbacks and Razor
// markup handlers. Which paths are PHP or Razor sources, the last segment of a callback name, the node that
// encloses a line, the code blocks of a Razor file and the attributes that bind a handler, and
// reading a source file as text. Pure but for that read; any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace zarn::indexer::call_resolver {

// The text after the last "." is one of the PHP family's extensions, exactly as written.
bool is_php_source(std::string_view path);
// The text after the last "." is "razor" or "cshtml".
bool is_razor_source(std::string_view path);

// The text after the last ":" or "\": `init` for `Plugin::init` and for a namespaced `App\Hooks\init`.
std::string_view rsplit_path_segment(std::string_view name);

// Among the nodes other than `exclude_id`, in ascending start order: the first whose lines hold `line`,
// else the last that starts above it, else the first; none when no node is left.
const db::Node* find_enclosing_node(const std::vector<const db::Node*>& nodes, uint32_t line,
                                    std::optional<std::string_view> exclude_id = std::nullopt);

// A Razor code block: from the first byte of its "@code" or "@functions" to its closing "}", inclusive.
struct RazorBlock {
  size_t start;
  size_t end;
};
// Every "@code" block in text order, then every "@functions" block. Only white space may stand between
// the marker and its "{".
std::vector<RazorBlock> find_razor_code_blocks(std::string_view text);

// The whole file when it can be read and is UTF-8; none otherwise, without a log line.
std::optional<std::string> read_source_text(const std::filesystem::path& path);

// Whether an attribute binds an event handler: any attribute whose value was written with "@", a
// directive "@on...", an "On" event, or a name that reads as a click, change, handler or callback.
bool is_razor_event_attribute(std::string_view name, bool value_had_at);

}  // namespace zarn::indexer::call_resolver
