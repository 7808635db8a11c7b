#include "prose_compress/rules/word_tables.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "base/text.hpp"
#include "utils/stop_words.hpp"

namespace zarn::prose_compress::rules {
namespace {

// Words that add tone but no content; a few recur across languages.
constexpr std::string_view kFillerWords[] = {
    // English
    "really", "basically", "actually", "simply", "essentially", "generally", "literally", "obviously",
    "clearly", "definitely", "certainly", "probably", "perhaps", "maybe", "kinda", "sorta", "please",
    "thanks", "kindly", "happy", "however", "furthermore", "moreover", "additionally",
    // Italian
    "praticamente", "fondamentalmente", "sostanzialmente", "semplicemente", "certamente", "ovviamente",
    "chiaramente", "probabilmente",
    // French
    "simplement", "essentiellement", "fondamentalement", "évidemment", "clairement",
    // German
    "einfach", "grundsätzlich", "eigentlich", "wirklich", "offensichtlich",
    // Spanish
    "básicamente", "simplemente", "esencialmente", "obviamente", "claramente",
    // Portuguese
    "basicamente", "simplesmente", "essencialmente", "obviamente", "claramente"};

// Words that link sentences and can go once the text is terse.
constexpr std::string_view kConnectives[] = {
    "therefore",   "thus",         "hence",        "also",     "anyway", "anyhow",   "indeed", "overall",
    "nonetheless", "consequently", "nevertheless", "quindi",   "dunque", "pertanto", "donc",   "ainsi",
    "así",         "entonces",     "por",          "portanto", "somit",  "daher",    "deshalb"};

// Keys are whole lower-cased words; the abbreviations keep their capitals.
constexpr std::pair<std::string_view, std::string_view> kAbbreviations[] = {
    {"database", "DB"},
    {"databases", "DBs"},
    {"authentication", "auth"},
    {"authorisation", "auth"},
    {"authorization", "auth"},
    {"configuration", "config"},
    {"configurations", "configs"},
    {"request", "req"},
    {"requests", "reqs"},
    {"response", "res"},
    {"responses", "reses"},
    {"function", "fn"},
    {"functions", "fns"},
    {"implementation", "impl"},
    {"implementations", "impls"},
    {"because", "→"},
    {"therefore", "→"},
};

// The stop words that carry a sentence's meaning, which a search may skip but a shortened text must keep:
// negations ("Do not delete the cache." must not become "delete cache."), subjects, questions, the words
// that oppose, choose, count or qualify, the verbs of a request, and the task words ("bug", "note").
constexpr std::string_view kMeaningWords[] = {
    // negations
    "not", "no", "non", "pas", "ne", "nicht", "kein", "niet", "nie", "yok", "mai", "jamais", "nigdy", "не",
    "никогда", "不", "لا", "لم", "لن", "नहीं",
    // subjects and what they point at
    "i", "you", "he", "she", "it", "we", "they", "me", "them", "this", "that",
    // questions
    "what", "how", "who", "where", "when", "why", "which",
    // opposition, choice, condition, quantity
    "but", "or", "if", "all", "some", "any", "each", "only",
    // verbs: a question's or a command's own, modality, requests
    "do", "does", "did", "have", "has", "can", "could", "should", "would", "will", "show", "find", "explain",
    "describe", "list", "get",
    // task words
    "ok", "yes", "help", "todo", "fixme", "hack", "note", "bug",
    // English words that another language's stop list holds ("Keep the comment", "kill the die")
    "comment", "come", "con", "ci", "vi", "fare", "dire", "stare", "dare", "des", "du", "plus", "son", "tout",
    "encore", "pour", "par", "die", "den", "hat", "man", "ver", "os", "com", "var", "her", "bile", "door",
    "over", "van", "op", "ale", "ten", "dat", "tam"};

constexpr bool fits(std::span<const std::string_view> table) {
  return std::ranges::all_of(table, [](std::string_view w) { return w.size() <= kLongestKeyBytes; });
}
static_assert(fits(kFillerWords) && fits(kConnectives) && fits(kMeaningWords) &&
              utils::kLongestStopWordBytes <= kLongestKeyBytes);
static_assert(std::ranges::all_of(kAbbreviations,
                                  [](const auto& entry) { return entry.first.size() <= kLongestKeyBytes; }));

bool contains(std::span<const std::string_view> table, std::string_view word) {
  return std::ranges::find(table, word) != table.end();
}

}  // namespace

bool is_filler_word(std::string_view word) {
  return contains(kFillerWords, word);
}
bool is_connective(std::string_view word) {
  return contains(kConnectives, word);
}
bool carries_meaning(std::string_view word) {
  return contains(kMeaningWords, word);
}

bool may_drop(std::string_view key) {
  return is_filler_word(key) || is_connective(key) || (utils::is_stop_word(key) && !carries_meaning(key));
}

std::string_view word_core(std::string_view word) {
  const size_t first = word.find_first_not_of(kWordPunctuation);
  if (first == word.npos) return {};
  return word.substr(first, word.find_last_not_of(kWordPunctuation) + 1 - first);
}

std::optional<std::string_view> abbreviate(std::string_view word) {
  if (word.size() > kLongestWordWithKey) return std::nullopt;
  std::string key = text::to_lower(word);
  for (const auto& [from, to] : kAbbreviations)
    if (key == from) return to;
  return std::nullopt;
}

}  // namespace zarn::prose_compress::rules
