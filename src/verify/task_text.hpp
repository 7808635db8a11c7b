#pragma once
// The task constraints' reading of a task text: protected paths named after "do not modify" and its kin,
// and files named after an output verb. Case folding is ASCII-only, so positions in the lower-cased copy
// hold in the text. Pure: any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::verify {

// Sorted, unique.
std::vector<std::string> forbidden_candidates(std::string_view task);
std::vector<std::string> required_artifacts(std::string_view task);

// Pieces between separators, empty ones included: Unicode White_Space and the bytes of `also`.
std::vector<std::string_view> split_pieces(std::string_view text, std::string_view also);

}  // namespace zarn::verify
