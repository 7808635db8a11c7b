#include "llm/preprocess/gate.hpp"

#include <algorithm>
#include <string>

#include "base/text.hpp"
#include "llm/preprocess/gate_words.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

// A task this long passes the gate without any sign of code.
constexpr size_t kLongTaskBytes = 80;
// A task this long or shorter asks the classifier even with a sign of code.
constexpr size_t kMaxClassifiedBytes = 30;
constexpr size_t kMinGateWordBytes = 3;

// The piece without the leading and trailing characters that are neither alphanumeric nor "_".
std::string_view trimmed_word(std::string_view piece) {
  size_t start = 0;
  while (start < piece.size()) {
    size_t next = start;
    if (text::is_name_char(text::decode(piece, next))) break;
    start = next;
  }
  size_t end = piece.size();
  while (end > start) {
    const size_t last = text::floor_char_boundary(piece, end - 1);
    size_t next = last;
    if (text::is_name_char(text::decode(piece, next))) break;
    end = last;
  }
  return piece.substr(start, end - start);
}

bool is_snake_identifier(std::string_view word) {
  if (word.find('_') == std::string_view::npos) return false;
  for (size_t pos = 0; pos < word.size();) {
    if (text::is_alphabetic(text::decode(word, pos))) return true;
  }
  return false;
}

// "MyWidget": an ASCII capital first and another later.
bool is_camel_identifier(std::string_view word) {
  auto is_capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  return !word.empty() && is_capital(word[0]) && std::any_of(word.begin() + 1, word.end(), is_capital);
}

bool has_code_word(std::string_view lowered) {
  return std::any_of(kCodeWords.begin(), kCodeWords.end(),
                     [&](std::string_view word) { return lowered.find(word) != std::string_view::npos; });
}

}  // namespace

bool fast_gate(std::string_view task, size_t min_task_bytes) {
  const std::string_view trimmed = text::trim(task);
  if (trimmed.size() < min_task_bytes) return false;
  const std::string lowered = text::to_lower(trimmed);
  if (std::any_of(kChitchatPrefixes.begin(), kChitchatPrefixes.end(),
                  [&](std::string_view prefix) { return lowered.starts_with(prefix); })) {
    return false;
  }
  for (std::string_view piece : text::split_whitespace(task)) {
    const std::string_view word = trimmed_word(piece);
    if (word.size() >= kMinGateWordBytes && (is_snake_identifier(word) || is_camel_identifier(word)))
      return true;
  }
  return has_code_word(lowered) || trimmed.size() >= kLongTaskBytes;
}

bool has_strong_code_signal(std::string_view task) {
  if (task.size() <= kMaxClassifiedBytes) return false;
  const auto pieces = text::split_whitespace(task);
  return std::any_of(pieces.begin(), pieces.end(),
                     [](std::string_view piece) { return is_snake_identifier(trimmed_word(piece)); }) ||
         has_code_word(text::to_lower(task));
}

}  // namespace zarn::prose_compress::llm::preprocess
