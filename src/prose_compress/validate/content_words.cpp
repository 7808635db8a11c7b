#include "prose_compress/validate/content_words.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/text.hpp"
#include "prose_compress/rules/phrases.hpp"
#include "prose_compress/rules/word_tables.hpp"

namespace zarn::prose_compress::validate {
namespace {

constexpr size_t kMaxHeadingMarks = 6;

// "# Title": headings have a check of their own, which lets their text change.
bool is_heading(std::string_view line) {
  const size_t hashes = std::min(line.find_first_not_of('#'), line.size());
  return hashes >= 1 && hashes <= kMaxHeadingMarks &&
         (hashes == line.size() || line[hashes] == ' ' || line[hashes] == '\t' || line[hashes] == '\r');
}

bool has_word_char(std::string_view core) {
  for (size_t pos = 0; pos < core.size();)
    if (text::is_word_char(text::decode(core, pos))) return true;
  return false;
}

// Lower-cased cores of the words (outside headings when asked), split at white space and at backticks, the
// way the compressor sees them around inline code; marks without a letter or digit ("##", "->") are not
// words.
template <typename Visit>
void for_each_key(std::string_view text, bool skip_headings, Visit visit) {
  for (std::string_view line : text::split(text, '\n')) {
    if (skip_headings && is_heading(line)) continue;
    for (std::string_view word : text::split_whitespace(line)) {
      for (std::string_view part : text::split(word, '`')) {
        const std::string_view core = rules::word_core(part);
        if (has_word_char(core)) visit(part, text::to_lower(core));
      }
    }
  }
}

std::unordered_set<std::string> keys_of(std::string_view text, bool skip_headings) {
  std::unordered_set<std::string> keys;
  for_each_key(text, skip_headings, [&](std::string_view, std::string key) { keys.insert(std::move(key)); });
  return keys;
}

}  // namespace

std::vector<std::string> dropped_content_words(std::string_view original, std::string_view compressed) {
  const std::unordered_set<std::string> kept = keys_of(compressed, false);
  const std::unordered_set<std::string> after_phrases = keys_of(rules::shorten_phrases(original), true);
  std::unordered_set<std::string> seen;
  std::vector<std::string> dropped;
  for_each_key(original, true, [&](std::string_view word, std::string key) {
    if (kept.contains(key) || rules::may_drop(key) || !after_phrases.contains(key)) return;
    if (const auto short_form = rules::abbreviate(rules::word_core(word)))
      if (kept.contains(text::to_lower(*short_form))) return;
    if (seen.insert(key).second) dropped.push_back(std::move(key));
  });
  return dropped;
}

}  // namespace zarn::prose_compress::validate
