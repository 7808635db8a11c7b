#pragma once
// Stock phrases and their short forms ("in order to" becomes "to"), matched as whole words without regard
// to case. Any thread may call this.

#include <string>
#include <string_view>

namespace zarn::prose_compress::rules {

// Applies every phrase rule in turn, each to all of its matches in what the previous rule left.
std::string shorten_phrases(std::string_view text);

}  // namespace zarn::prose_compress::rules
