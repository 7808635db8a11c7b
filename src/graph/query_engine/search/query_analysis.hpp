#pragma once
// What the ranked search reads out of a question once and every phase after it uses: the paths and
// identifiers it names, its words and tokens, and whether it is long. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarn::graph::query_engine {

struct QueryAnalysis {
  std::vector<std::string> named_paths;                              // in order, repeats kept
  std::vector<std::string> identifier_terms;                         // cleaned, as written, each once
  std::vector<std::pair<std::string, std::string>> qualified_pairs;  // (qualifier, member), each once
  std::vector<std::string> query_words;  // lower-case sub-words of 3 bytes or more, no stop words, each once
  bool long_query = false;               // 26 words or more
  std::vector<std::string> question_tokens;
  std::vector<std::string> identifier_tokens;
  std::vector<std::string> document_tokens;
  size_t content_word_count = 0;

  std::string normalized_question;
  std::vector<std::string> question_words;  // the pieces of `normalized_question`
  // Where each of `query_words` stands, and the qualifiers of each member by its ASCII-lowercased form, so
  // that a long question costs no scan of either list per definition.
  std::unordered_map<std::string, size_t> query_word_position;
  std::unordered_map<std::string, std::vector<std::string>> qualifiers_of;
};

QueryAnalysis analyze_query(std::string_view query, const std::vector<std::string>& expansion_terms);

}  // namespace zarn::graph::query_engine
