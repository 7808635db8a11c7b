#pragma once
// Turning free text into FTS5 match texts, and the switch for query stemming. A match text is the lone "*"
// (nothing to search) or lower-case words each followed by "*", joined by " AND " or " OR ", with
// parentheses; words are never quoted. Each reads only `utils::searched_part` of its text. Pure but for the
// environment read of `stemming_enabled`; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

// Pieces between white space and every character that is neither alphanumeric nor '_', lower-cased, with
// repeats: "How does parse_file work?" gives how, does, parse_file, work.
std::vector<std::string> split_query_words(std::string_view text);
// "{word}*", or "({word}* OR {stem}*)" when stemming is on and a suffix rule (ies, ing, ed, es, s) leaves a
// stem of at least 4 letters of a word of 6 or more, all 'a' to 'z'.
std::string stem_term(std::string_view word, bool stemming);
// The words that are not stop words, each a prefix, joined with AND; only stop words: all of them joined with
// OR; no word: "*".
std::string build_fts_or_query(std::string_view text);
// A match text with each term written once, and how `repeat_bm25` ranks it as the text with its repeats.
struct FtsMatch {
  std::string text;                   // "*": nothing to search
  std::vector<int32_t> phrase_order;  // for each phrase of the text with repeats, its phrase in `text`
};
// As `build_fts_or_query`, with stemmed terms (queries of 26 words or more are not stemmed), each term
// written once: the same rows match.
FtsMatch fts_and_match(std::string_view text, bool stemming);
// The stemmed terms of the words that are not stop words, joined with OR, each written once; none: "*".
FtsMatch fts_or_match_stemmed(std::string_view text, bool stemming);

// ZARN_QUERY_STEMMING when set ("0", "false" and "off" in any case turn stemming off, anything else on),
// else the handle's own flag.
bool stemming_enabled(const GraphDb& db);

}  // namespace zarn::db
