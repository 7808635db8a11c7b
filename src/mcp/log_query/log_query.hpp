#pragma once
// Reading a pasted log or stack trace as a query: whether the text names a source file at a location, and
// which of its tokens are code identifiers worth searching for (rather than the prose around them). The
// capsule step of the pipeline uses both on tasks that look like logs. Pure functions; any thread.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zarn::mcp::log_query {

// Whether the text holds a source path with a location, as in "a.ts:12", "a.cs:line 7", "x.py, line 3" or a
// quoted path followed by a colon. Only the first occurrence of each known extension is looked at.
bool has_file_location(std::string_view text);

// Ends a token of a log (a run of letters, numbers and '_'): keeps it, once, when it looks like an
// identifier (it holds an upper-case letter or an underscore, has 3 bytes or more, and is not a long run of
// hexadecimal digits such as a hash or an address). `token` is empty on return in every case.
void push_identifier_token(std::string& token, std::vector<std::string>& identifiers,
                           std::unordered_set<std::string>& seen);

}  // namespace zarn::mcp::log_query
