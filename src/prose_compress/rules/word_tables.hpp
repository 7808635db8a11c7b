#pragma once
// The compressor's vocabulary beside the stop words: filler words, connectives, negations and
// abbreviations. Constant tables; any thread may call these.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarn::prose_compress::rules {

// No key of these tables, nor any stop word, is longer.
inline constexpr size_t kLongestKeyBytes = 16;
// Lower-casing shrinks no character to less than a third of its bytes (the Kelvin sign becomes "k"), so a
// word longer than this cannot lower-case to any key.
inline constexpr size_t kMaxLowerCaseShrink = 3;
inline constexpr size_t kLongestWordWithKey = kLongestKeyBytes * kMaxLowerCaseShrink;

// Stripped from both ends of a word before it is looked up; "-", "*", "/", "#", "@" and "`" are not.
inline constexpr std::string_view kWordPunctuation = "!\"'(),.:;?[]{}";

// These take a lower-cased word and compare exact bytes.
bool is_filler_word(std::string_view word);
bool is_connective(std::string_view word);
// A stop word that the compressor keeps all the same: a negation, a subject, a question word, ...
bool carries_meaning(std::string_view word);
// Whether some level may drop the word: a filler, a connective, or a stop word that carries no meaning.
// The validator counts every other word as content that a compression must keep.
bool may_drop(std::string_view key);

// The word without the punctuation around it ("(yes)," gives "yes"); empty when nothing else is left.
std::string_view word_core(std::string_view word);

// The abbreviation of a whole word, punctuation included, compared after Unicode lower-casing: "Database"
// gives "DB", "database," gives nothing (the word is then written as it stands).
std::optional<std::string_view> abbreviate(std::string_view word);

}  // namespace zarn::prose_compress::rules
