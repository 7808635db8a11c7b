#include "graph/query_engine/search/query_analysis.hpp"

#include <unordered_set>

#include "base/text.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "graph/query_engine/search/query_words.hpp"
#include "graph/query_engine/task_text.hpp"
#include "utils/stop_words.hpp"
#include "utils/words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr std::string_view kQualifiers = "#.:>";
constexpr size_t kMinPartBytes = 2;
constexpr size_t kMinLongWordBytes = 8;
constexpr size_t kMinQueryWordBytes = 3;

std::string keep_word_chars(std::string_view part) {
  std::string kept;
  for (size_t pos = 0; pos < part.size();) {
    const size_t at = pos;
    if (text::is_name_char(text::decode(part, pos))) kept.append(part.substr(at, pos - at));
  }
  return kept;
}

bool is_alphanumeric_only(std::string_view word) {
  for (size_t pos = 0; pos < word.size();) {
    if (!text::is_alphanumeric(text::decode(word, pos))) return false;
  }
  return true;
}

// The non-empty pieces of a word between '#', '.', ':' and '>'.
std::vector<std::string_view> qualifier_pieces(std::string_view word) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= word.size()) {
    const size_t end = std::min(word.find_first_of(kQualifiers, start), word.size());
    if (end > start) parts.push_back(word.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A list in order of first appearance, each entry once.
template <typename T, typename Hash = std::hash<T>>
struct UniqueList {
  std::vector<T>& list;
  std::unordered_set<T, Hash> seen{};
  void add(T value) {
    if (seen.insert(value).second) list.push_back(std::move(value));
  }
};

struct PairHash {
  size_t operator()(const std::pair<std::string, std::string>& pair) const {
    return std::hash<std::string>()(pair.first) * 31 + std::hash<std::string>()(pair.second);
  }
};

void add_identifier_terms(std::string_view word, UniqueList<std::string>& terms) {
  const std::vector<std::string_view> parts = qualifier_pieces(word);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    bool take = is_identifier_like(part);
    if (i > 0 && parts[i - 1].size() >= kMinPartBytes && is_identifier_like(parts[i - 1])) {
      take = take || part.size() >= kMinPartBytes;
    }
    if (!take) continue;
    std::string cleaned = keep_word_chars(part);
    if (cleaned.empty() || utils::is_stop_word(text::to_lower(cleaned))) continue;
    const bool accepted =
        is_identifier_like(cleaned) || (cleaned.size() >= kMinLongWordBytes && is_alphanumeric_only(cleaned));
    if (accepted) terms.add(std::move(cleaned));
  }
}

void add_qualified_pairs(std::string_view word,
                         UniqueList<std::pair<std::string, std::string>, PairHash>& pairs) {
  if (word.find_first_of(kQualifiers) == std::string_view::npos) return;
  const std::vector<std::string> parts = qualified_name_parts(word);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& a = parts[i];
    const std::string& b = parts[i + 1];
    if (a.size() >= kMinPartBytes && b.size() >= kMinPartBytes &&
        (is_identifier_like(b) || is_identifier_like(a))) {
      pairs.add({a, b});
    }
  }
}

std::vector<std::string> query_words(std::string_view query) {
  std::vector<std::string> words;
  UniqueList<std::string> unique{words};
  size_t pos = 0, run = std::string_view::npos;
  const auto flush = [&](size_t end) {
    for (std::string& sub : identifier_subwords(query.substr(run, end - run))) {
      if (sub.size() >= kMinQueryWordBytes && !utils::is_stop_word(sub)) unique.add(std::move(sub));
    }
    run = std::string_view::npos;
  };
  while (pos < query.size()) {
    const size_t at = pos;
    if (text::is_name_char(text::decode(query, pos))) {
      if (run == std::string_view::npos) run = at;
    } else if (run != std::string_view::npos) {
      flush(at);
    }
  }
  if (run != std::string_view::npos) flush(query.size());
  return words;
}

}  // namespace

QueryAnalysis analyze_query(std::string_view query, const std::vector<std::string>& expansion_terms) {
  QueryAnalysis analysis;
  analysis.named_paths = query_terms_with_kind(query);

  UniqueList<std::string> terms{analysis.identifier_terms};
  UniqueList<std::pair<std::string, std::string>, PairHash> pairs{analysis.qualified_pairs};
  for (std::string_view word : text::split_whitespace(query)) {
    add_identifier_terms(word, terms);
    add_qualified_pairs(word, pairs);
  }
  analysis.query_words = query_words(query);
  analysis.long_query = !utils::is_short_query(query);

  analysis.question_tokens = non_stop_tokens_iter(text::to_lower(query));
  analysis.identifier_tokens = query_tokens_iter(query);
  analysis.document_tokens =
      expansion_terms.empty()
          ? db::tokenize(query)
          : db::tokenize(std::string(query).append(" ").append(text::join(expansion_terms, " ")));
  analysis.normalized_question = normalize_question(query);
  for (std::string_view piece : text::split(analysis.normalized_question, ' ')) {
    if (piece.empty()) continue;
    analysis.question_words.emplace_back(piece);
    if (!utils::is_stop_word(piece)) ++analysis.content_word_count;
  }

  for (size_t i = 0; i < analysis.query_words.size(); ++i)
    analysis.query_word_position[analysis.query_words[i]] = i;
  for (const auto& [qualifier, member] : analysis.qualified_pairs) {
    analysis.qualifiers_of[text::ascii_to_lower(member)].push_back(qualifier);
  }
  return analysis;
}

}  // namespace zarn::graph::query_engine
