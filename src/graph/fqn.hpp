#pragma once
// Symbols as people and agents type them: "src/auth.ts::AuthService.validate" names what the index stores as
// "src/auth.ts::AuthService::validate". Front ends pass what they were given through this before looking a
// symbol up. Pure; any thread.

#include <string>
#include <string_view>

namespace zarn::graph {

// Every "." after the first "::" becomes "::", so the file part keeps its extension; a text without "::"
// comes back unchanged.
std::string normalize_fqn(std::string_view fqn);

}  // namespace zarn::graph
