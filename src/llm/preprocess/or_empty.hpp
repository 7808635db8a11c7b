#pragma once
// The preprocessor reads an index error as finding nothing: a failed look-up must never cost the agent its
// answer, and the model only ever sees what the index did confirm.

#include <exception>

namespace zarn::prose_compress::llm::preprocess {

// What `query` returns, or an empty value (no rows, no node, false) when it throws.
template <typename Query>
auto or_empty(Query&& query) -> decltype(query()) {
  try {
    return query();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zarn::prose_compress::llm::preprocess
