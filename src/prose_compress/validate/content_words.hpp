#pragma once
// The words that carry a text's meaning, which no compression may lose: everything but fillers,
// connectives and the stop words that carry no meaning. Any thread may call this.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::prose_compress::validate {

// The content words of `original`, lower-cased and in text order without repeats, that `compressed` holds
// neither as written nor abbreviated ("database" as "DB"). Words that a stock phrase shortens ("in order to"
// becomes "to") are not counted.
std::vector<std::string> dropped_content_words(std::string_view original, std::string_view compressed);

}  // namespace zarn::prose_compress::validate
