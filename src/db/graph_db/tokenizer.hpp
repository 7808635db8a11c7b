#pragma once
// The one word splitter for index words: the search texts of nodes, TF-IDF terms, the words of observations,
// tasks and prompts. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::db {

// Runs of alphanumeric characters (so '_' separates too); within a run an upper-case character starts a
// new word, except inside a run of capitals, which stays one word (an acronym) up to the capital that a
// lower-case letter follows. Words are lower-cased and kept when they have at least 2 characters, not all
// ASCII digits, in order of appearance with repeats: "loadXMLNode2" gives "load", "xml" and "node2".
std::vector<std::string> tokenize(std::string_view text);

// Stored with an index's search texts; raised whenever `tokenize` splits differently, so that an index
// written with the old words has them rewritten when it is next opened for writing.
inline constexpr std::string_view kTokenizerRevision = "2";

}  // namespace zarn::db
