#pragma once
// What kind of task an agent hands the pipeline: exploring, changing, debugging or restructuring code. The
// pipeline plans its steps and splits its budget by it, and the capsule builder picks its pivots by it.
// Found from keywords in fifteen languages; pure functions of their arguments, so any thread may call them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::mcp::pipeline {

// The numbers index the pipeline's per-intent tables.
enum class TaskIntent : uint8_t { explore = 0, modify = 1, debug = 2, refactor = 3 };

inline constexpr std::array<std::string_view, 4> kIntentNames = {"explore", "modify", "debug", "refactor"};

constexpr std::string_view intent_name(TaskIntent intent) {
  return kIntentNames[static_cast<size_t>(intent)];
}
// The intent a text names exactly; none for any other text.
std::optional<TaskIntent> intent_named(std::string_view name);

// "debug", "refactor", "modify" or "explore": the first of those keyword lists, in that order, that the text
// matches. A text that matches none explores.
std::string_view classify_intent(std::string_view text);

// The words of a lower-cased text: pieces between Unicode white space, trimmed of everything that is not a
// letter or a number, only the part after the last apostrophe kept ("l'errore" gives "errore"), lower-cased.
std::vector<std::string> intent_words(std::string_view lowered);

// Whether one keyword of `keywords` occurs. A keyword in CJK ideographs, kana or Hangul is sought as a
// substring of the text itself (and must have two characters or more), one holding a space as a substring
// of the lower-cased text, any other as one of the words, exactly.
bool matches_any_keyword(std::string_view text, std::string_view lowered,
                         const std::vector<std::string>& words, std::span<const std::string_view> keywords);

// Whether a short query (`utils::is_short_query`) names tests: a token (a run of letters, numbers, '_' and
// '-') that is one of the test words in any ASCII case. "unit-test" and "test_utils" are tokens of their own
// and do not count. A long text never does: its test words are incidental.
bool mentions_tests(std::string_view text);

}  // namespace zarn::mcp::pipeline
