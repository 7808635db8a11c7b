#pragma once
// The word routines of the ranked search: identifier tests, the parts of qualified names, camel-case
// sub-words, and the word lists the search reads out of a question. Pure functions; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::graph::query_engine {

// Holds '_', or an uppercase character after the first and a lowercase one anywhere: max_retries, getUser,
// iOS; not Hello, SQL or x.
bool is_identifier_like(std::string_view word);

// The pieces between '>', '#', ':' and '.', each reduced to its alphanumeric characters and '_', empty
// pieces skipped: "ptr->next" gives ptr, next.
std::vector<std::string> qualified_name_parts(std::string_view word);

// Lower-cased sub-words of the alphanumeric runs, cut at case changes: getXMLReader gives get, xml, reader;
// parseJSON2XML gives parse, json2, xml; snake_case gives snake, case.
std::vector<std::string> identifier_subwords(std::string_view text);

// The file paths written in a text: words trimmed of quotes, brackets and punctuation, holding a slash and
// naming a language the parser knows, with '\' turned into '/' and one leading "./" removed. Repeats kept.
std::vector<std::string> query_terms_with_kind(std::string_view text);

// Words trimmed to letters, digits and '_', lower-cased, of at least 4 bytes, that hold '_' or start with an
// ASCII capital followed later by another.
std::vector<std::string> query_tokens_iter(std::string_view text);

// The pieces of an already lower-cased text between white space, '-' and '_', of at least 3 bytes and not
// stop words. Repeats kept.
std::vector<std::string> non_stop_tokens_iter(std::string_view lowered);

// Runs of alphanumeric characters and '_' of at least 4 bytes, lower-cased, without stop words. Repeats
// kept.
std::vector<std::string> lower_non_stop_tokens(std::string_view text);

}  // namespace zarn::graph::query_engine
