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

// The stop words that turn a statement around. Dropping one would invert what the text says ("Do not delete
// the cache." must not become "delete cache."), so the compressor keeps them.
constexpr std::string_view kNegations[] = {"not",     "no",  "non", "pas", "ne",     "nicht", "kein",
                                           "niet",    "nie", "yok", "mai", "jamais", "nigdy", "не",
                                           "никогда", "不",  "لا",  "لم",  "لن",     "नहीं"};

constexpr bool fits(std::span<const std::string_view> table) {
  return std::ranges::all_of(table, [](std::string_view w) { return w.size() <= kLongestKeyBytes; });
}
static_assert(fits(kFillerWords) && fits(kConnectives) && fits(kNegations) &&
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
bool is_negation(std::string_view word) {
  return contains(kNegations, word);
}

std::optional<std::string_view> abbreviate(std::string_view word) {
  if (word.size() > kLongestWordWithKey) return std::nullopt;
  std::string key = text::to_lower(word);
  for (const auto& [from, to] : kAbbreviations)
    if (key == from) return to;
  return std::nullopt;
}

}  // namespace zarn::prose_compress::rules
