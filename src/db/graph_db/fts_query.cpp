#include "db/graph_db/fts_query.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "base/text.hpp"
#include "utils/stop_words.hpp"
#include "utils/words.hpp"

namespace zarn::db {
namespace {

constexpr size_t kMinStemmableBytes = 6;
constexpr size_t kMinStemBytes = 4;
constexpr std::string_view kNoWords = "*";

struct SuffixRule {
  std::string_view suffix;
  std::string_view replacement;
};
constexpr SuffixRule kSuffixRules[] = {{"ies", "y"}, {"ing", ""}, {"ed", ""}, {"es", ""}, {"s", ""}};

std::vector<std::string> without_stop_words(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  std::copy_if(words.begin(), words.end(), std::back_inserter(kept),
               [](const std::string& word) { return !utils::is_stop_word(word); });
  return kept;
}

// The terms of a match text and what joins them; no terms: nothing to search.
struct Terms {
  std::vector<std::string> terms;
  std::string_view separator;
};

Terms stemmed_terms(const std::vector<std::string>& words, std::string_view separator, bool stemming) {
  Terms terms{.terms = {}, .separator = separator};
  for (const std::string& word : words) terms.terms.push_back(stem_term(word, stemming));
  return terms;
}

// Every match text is built from the searched part of its text alone.
Terms and_terms(std::string_view text, bool stemming) {
  text = utils::searched_part(text);
  const auto words = split_query_words(text);
  const auto kept = without_stop_words(words);
  if (!kept.empty()) return stemmed_terms(kept, " AND ", stemming && utils::is_short_query(text));
  return stemmed_terms(words, " OR ", false);
}

Terms or_terms_stemmed(std::string_view text, bool stemming) {
  text = utils::searched_part(text);
  return stemmed_terms(without_stop_words(split_query_words(text)), " OR ",
                       stemming && utils::is_short_query(text));
}

std::string joined(const Terms& terms) {
  return terms.terms.empty() ? std::string(kNoWords) : text::join(terms.terms, terms.separator);
}

// A term is a phrase, or two in parentheses; its phrases end in the only '*'s of a match text.
int32_t phrase_count(std::string_view term) {
  return static_cast<int32_t>(std::count(term.begin(), term.end(), '*'));
}

FtsMatch without_repeats(const Terms& terms) {
  FtsMatch match;
  std::vector<std::string> kept;
  std::unordered_map<std::string_view, int32_t> first_phrase;  // of each kept term
  int32_t phrases = 0;
  for (const std::string& term : terms.terms) {
    auto [at, added] = first_phrase.try_emplace(term, phrases);
    if (added) {
      kept.push_back(term);
      phrases += phrase_count(term);
    }
    for (int32_t i = 0; i < phrase_count(term); ++i) match.phrase_order.push_back(at->second + i);
  }
  match.text = joined(Terms{.terms = std::move(kept), .separator = terms.separator});
  return match;
}

}  // namespace

std::vector<std::string> split_query_words(std::string_view input) {
  std::vector<std::string> words;
  for (std::string_view piece : text::split_whitespace(input)) {
    size_t start = 0;
    size_t pos = 0;
    auto close = [&](size_t end) {
      if (end > start) words.push_back(text::to_lower(piece.substr(start, end - start)));
    };
    while (pos < piece.size()) {
      const size_t at = pos;
      const char32_t c = text::decode(piece, pos);
      if (c != '_' && !text::is_alphanumeric(c)) {
        close(at);
        start = pos;
      }
    }
    close(piece.size());
  }
  return words;
}

std::string stem_term(std::string_view word, bool stemming) {
  const std::string plain = std::string(word) + "*";
  if (!stemming || word.size() < kMinStemmableBytes ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return plain;
  }
  for (const SuffixRule& rule : kSuffixRules) {
    if (!word.ends_with(rule.suffix)) continue;
    const std::string_view base = word.substr(0, word.size() - rule.suffix.size());
    if (base.size() < kMinStemBytes) return plain;
    return "(" + plain + " OR " + std::string(base) + std::string(rule.replacement) + "*)";
  }
  return plain;
}

std::string build_fts_or_query(std::string_view text) {
  return joined(and_terms(text, false));
}

FtsMatch fts_and_match(std::string_view text, bool stemming) {
  return without_repeats(and_terms(text, stemming));
}

FtsMatch fts_or_match_stemmed(std::string_view text, bool stemming) {
  return without_repeats(or_terms_stemmed(text, stemming));
}

bool stemming_enabled(const GraphDb& db) {
  const char* value = std::getenv("ZARN_QUERY_STEMMING");
  if (!value || !text::is_valid_utf8(value)) return db.query_stemming();
  const std::string_view setting(value);
  return !(setting == "0" || text::equals_ignore_ascii_case(setting, "false") ||
           text::equals_ignore_ascii_case(setting, "off"));
}

}  // namespace zarn::db
