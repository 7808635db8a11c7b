#pragma once
// Documents that quote the question (a benchmark file, a list of sample prompts with their expected answers)
// match it word for word and would outrank the code that answers it; the full-text scoring demotes them.
// Pure; any thread.

#include "db/records.hpp"
#include "graph/query_engine/search/query_analysis.hpp"

namespace zarn::graph::query_engine {

// A documentation node whose docstring holds the whole normalised question, word for word, next to a
// question or answer marker ("question:", "q12:", "expected", "->", ...), unless its heading shares two
// words with the question. Only for questions of 5 content words or more.
bool quotes_the_question(const db::Node& node, const QueryAnalysis& analysis);

}  // namespace zarn::graph::query_engine
