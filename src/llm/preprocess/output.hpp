#pragma once
// The last stage of the preprocessor: the agentic loop's text reduced to the lines that name something the
// index knows, then the "ctx:" and "hint:" lines picked from them. Called on the preprocessing job's thread.

#include <optional>
#include <string>
#include <string_view>

#include "llm/preprocess.hpp"

namespace zarn::prose_compress::llm::preprocess {

// The lines of `text` with at least one valid file or qualified-name reference, cleaned, then the last
// reference-less "hint:" line when any line was kept; joined with line feeds, empty when none is kept.
std::string hallucination_filter(const PreprocessContext& context, std::string_view text);

// The first "ctx:" line with a body of 10 bytes or more that names a file or a qualified name, and the
// first other "hint:" line; none without such a ctx line.
std::optional<PreprocessResult> select_output(std::string_view filtered);

}  // namespace zarn::prose_compress::llm::preprocess
