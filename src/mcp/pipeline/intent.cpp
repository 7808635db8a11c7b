#include "mcp/pipeline/intent.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "mcp/pipeline/intent_keywords.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::pipeline {
namespace {

struct CharRange {
  char32_t first;
  char32_t last;
};

// Scripts written without spaces between words: their keywords are sought inside the text.
constexpr std::array<CharRange, 4> kUnspacedScripts = {{
    {0x4E00, 0x9FFF},  // CJK ideographs
    {0x3040, 0x309F},  // hiragana
    {0x30A0, 0x30FF},  // katakana
    {0xAC00, 0xD7AF},  // Hangul syllables
}};

bool in_unspaced_script(char32_t c) {
  return std::any_of(kUnspacedScripts.begin(), kUnspacedScripts.end(),
                     [c](const CharRange& r) { return c >= r.first && c <= r.last; });
}

bool holds_unspaced_script(std::string_view keyword) {
  for (size_t pos = 0; pos < keyword.size();) {
    if (in_unspaced_script(text::decode(keyword, pos))) return true;
  }
  return false;
}

bool keyword_matches(std::string_view keyword, std::string_view text, std::string_view lowered,
                     const std::vector<std::string>& words) {
  if (holds_unspaced_script(keyword)) {
    return text::char_count(keyword) >= 2 && text.find(keyword) != std::string_view::npos;
  }
  if (keyword.find(' ') != std::string_view::npos) return lowered.find(keyword) != std::string_view::npos;
  return std::find(words.begin(), words.end(), keyword) != words.end();
}

// The piece without the characters at either end that are neither letters nor numbers.
std::string_view trim_to_alphanumeric(std::string_view piece) {
  size_t begin = piece.size();
  for (size_t pos = 0; pos < piece.size();) {
    const size_t at = pos;
    if (text::is_alphanumeric(text::decode(piece, pos))) {
      begin = at;
      break;
    }
  }
  size_t end = begin;
  for (size_t pos = begin; pos < piece.size();) {
    if (text::is_alphanumeric(text::decode(piece, pos))) end = pos;
  }
  return begin < end ? piece.substr(begin, end - begin) : std::string_view();
}

bool is_token_char(char32_t c) {
  return c == '_' || c == '-' || text::is_alphanumeric(c);
}

bool is_test_word(std::string_view token) {
  const std::string lowered = text::ascii_to_lower(token);
  return std::find(kTestWords.begin(), kTestWords.end(), lowered) != kTestWords.end();
}

}  // namespace

std::optional<TaskIntent> intent_named(std::string_view name) {
  auto found = std::find(kIntentNames.begin(), kIntentNames.end(), name);
  if (found == kIntentNames.end()) return std::nullopt;
  return static_cast<TaskIntent>(found - kIntentNames.begin());
}

std::vector<std::string> intent_words(std::string_view lowered) {
  std::vector<std::string> words;
  for (std::string_view piece : text::split_whitespace(lowered)) {
    std::string_view word = trim_to_alphanumeric(piece);
    if (size_t apostrophe = word.rfind('\''); apostrophe != std::string_view::npos) {
      word.remove_prefix(apostrophe + 1);
    }
    if (!word.empty()) words.push_back(text::to_lower(word));
  }
  return words;
}

bool matches_any_keyword(std::string_view text, std::string_view lowered,
                         const std::vector<std::string>& words, std::span<const std::string_view> keywords) {
  return std::any_of(keywords.begin(), keywords.end(), [&](std::string_view keyword) {
    return keyword_matches(keyword, text, lowered, words);
  });
}

std::string_view classify_intent(std::string_view text) {
  const std::string lowered = text::to_lower(text);
  const std::vector<std::string> words = intent_words(lowered);
  if (matches_any_keyword(text, lowered, words, kDebugKeywords)) return intent_name(TaskIntent::debug);
  if (matches_any_keyword(text, lowered, words, kRefactorKeywords)) return intent_name(TaskIntent::refactor);
  if (matches_any_keyword(text, lowered, words, kModifyKeywords)) return intent_name(TaskIntent::modify);
  return intent_name(TaskIntent::explore);
}

bool mentions_tests(std::string_view text) {
  if (!utils::is_short_query(text)) return false;
  size_t start = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    if (is_token_char(text::decode(text, pos))) continue;
    if (at > start && is_test_word(text.substr(start, at - start))) return true;
    start = pos;
  }
  return start < text.size() && is_test_word(text.substr(start));
}

}  // namespace zarn::mcp::pipeline
