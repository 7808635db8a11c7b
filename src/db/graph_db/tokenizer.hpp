#pragma once
// The one word splitter for index words: the search texts of nodes, TF-IDF terms, the words of observations,
// tasks and prompts. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::db {

// Runs of alphanumeric characters (so '_' separates too); within a run every upper-case character starts a
// new word. Words are lower-cased and kept when they have at least 2 characters, not all ASCII digits, in
// order of appearance with repeats: "loadXMLNode2" gives "load" and "node2".
std::vector<std::string> tokenize(std::string_view text);

}  // namespace zarn::db
