#pragma once
// The orientation a prompt hint adds for the symbols a prompt names: where they are defined and who calls
// them, from the index rather than from text matches. Read-only; a failed look-up adds nothing, so it never
// throws. Any thread.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

// For the first two words a prompt named: where the symbols of that name (else in a file of that name) are
// defined and who calls them, from each symbol's own repository. None when nothing was found.
std::optional<std::string> list_callers_text(std::span<const ServedRepo> repos,
                                             const std::vector<std::string>& words);

}  // namespace zarn::socket_server
