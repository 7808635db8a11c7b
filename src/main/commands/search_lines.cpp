#include "main/commands/search_lines.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "base/text.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/sqlite/like.hpp"
#include "utils/stop_words.hpp"

namespace zarn::main::commands {
namespace {

// Beyond this many terms the bodies are not narrowed in SQL (one parameter a term) but all read.
constexpr size_t kMaxNarrowingTerms = 64;

struct Terms {
  std::vector<std::string> words;  // lower-cased, distinct
  bool whole_words = true;
};

Terms terms_of(std::string_view query, bool substring) {
  if (substring)
    return {query.empty() ? std::vector<std::string>{} : std::vector{text::to_lower(query)}, false};
  std::vector<std::string> words = db::split_query_words(query);
  std::vector<std::string> kept;
  std::copy_if(words.begin(), words.end(), std::back_inserter(kept),
               [](const std::string& word) { return !utils::is_stop_word(word); });
  if (kept.empty()) kept = std::move(words);
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return {std::move(kept), true};
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `term` stands in the lower-cased line, as a whole word when asked.
bool holds(std::string_view line, std::string_view term, bool whole_word) {
  for (size_t at = line.find(term); at != std::string_view::npos; at = line.find(term, at + 1)) {
    if (!whole_word) return true;
    size_t before = at == 0 ? 0 : text::floor_char_boundary(line, at - 1);
    size_t after = at + term.size();
    if ((at == 0 || !text::is_name_char(text::decode(line, before))) &&
        (after >= line.size() || !text::is_name_char(text::decode(line, after)))) {
      return true;
    }
  }
  return false;
}

// One line of a body that holds a term, under the narrowest symbol around it found so far.
struct LineHit {
  size_t owner;  // into the owners
  uint32_t span;
  std::string text;  // the longest form a body gave of it
};
using LineKey = std::pair<std::string, uint32_t>;

}  // namespace

SearchMatch symbol_at(const db::Statement& row) {
  return {.file = row.text(3),
          .line = static_cast<uint32_t>(row.integer(4)),
          .end_line = static_cast<uint32_t>(row.integer(5)),
          .type = row.text(0),
          .name = row.text(1),
          .fqn = row.text(2),
          .language = row.text(6)};
}

std::vector<SearchMatch> matching_lines(const db::GraphDb& index, std::string_view query, bool substring) {
  const Terms terms = terms_of(query, substring);
  if (terms.words.empty()) return {};
  // LIKE folds ASCII letters only, so a term with other letters reads every body.
  const bool narrow = terms.words.size() <= kMaxNarrowingTerms &&
                      std::all_of(terms.words.begin(), terms.words.end(), is_ascii);
  std::string sql = std::string(kSymbolColumns).append(", raw_body\nFROM nodes WHERE raw_body IS NOT NULL");
  if (narrow) {
    sql += " AND (";
    for (size_t i = 0; i < terms.words.size(); ++i)
      sql += i ? " OR raw_body LIKE ? ESCAPE '\\'" : "raw_body LIKE ? ESCAPE '\\'";
    sql += ")";
  }
  auto lease = index.connection();
  auto rows = lease->prepare_once(sql.append(kByPlace));
  for (size_t i = 0; narrow && i < terms.words.size(); ++i)
    rows.bind(static_cast<int>(i + 1), db::like_contains(terms.words[i]));
  std::vector<SearchMatch> owners;
  std::map<LineKey, LineHit> lines;
  while (rows.step()) {
    SearchMatch owner = symbol_at(rows);
    const uint32_t span = owner.end_line > owner.line ? owner.end_line - owner.line : 0;
    bool owns = false;
    uint32_t number = owner.line;
    for (std::string_view line : text::split(rows.text_view(7), '\n')) {
      const std::string lowered = text::to_lower(line);
      const bool hit = std::any_of(terms.words.begin(), terms.words.end(), [&](const std::string& term) {
        return holds(lowered, term, terms.whole_words);
      });
      if (hit) {
        owns = true;
        auto [slot, fresh] =
            lines.try_emplace({owner.file, number}, LineHit{owners.size(), span, std::string(line)});
        if (!fresh && span < slot->second.span) {
          slot->second.owner = owners.size();
          slot->second.span = span;
        }
        if (line.size() > slot->second.text.size()) slot->second.text = line;
      }
      ++number;
    }
    if (owns) owners.push_back(std::move(owner));
  }
  std::vector<SearchMatch> references;
  for (auto& [place, hit] : lines) {
    const SearchMatch& owner = owners[hit.owner];
    references.push_back({.file = place.first,
                          .line = place.second,
                          .end_line = place.second,
                          .type = owner.type,
                          .name = owner.name,
                          .fqn = owner.fqn,
                          .language = owner.language,
                          .reference = true,
                          .text = std::string(text::trim(hit.text))});
  }
  return references;
}

}  // namespace zarn::main::commands
