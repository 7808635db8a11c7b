#include "graph/query_engine/task_text.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "base/text.hpp"

namespace zarn::graph::query_engine {
namespace {

// A template heading is a line that starts with one of these and runs at most 3 bytes past it.
constexpr std::array<std::string_view, 12> kHeadingPrefixes = {
    "steps to reproduce", "to reproduce", "description", "expected behav", "actual behav",  "current behav",
    "reproduction",       "versions",     "environment", "system info",    "what happened", "bug report"};
constexpr size_t kHeadingSlack = 4;
// A title opening with one of these is a conversation, not a subject.
constexpr std::array<std::string_view, 10> kChattyLeadWords = {"i",   "we",  "my",    "hi",    "our",
                                                               "can", "hey", "could", "hello", "please"};
constexpr size_t kLongBody = 200;
constexpr size_t kMinTitle = 15;
constexpr size_t kMaxTitle = 200;
constexpr size_t kFewWords = 3;
constexpr size_t kMinQuestionSpaces = 3;

// The text without the characters at both ends for which `keep` is false.
template <typename Keep>
std::string_view trim_by(std::string_view s, Keep keep) {
  size_t start = s.size(), end = 0;
  for (size_t pos = 0; pos < s.size();) {
    const size_t at = pos;
    if (keep(text::decode(s, pos))) {
      start = std::min(start, at);
      end = pos;
    }
  }
  return start < end ? s.substr(start, end - start) : std::string_view();
}

bool is_word_piece(char32_t c) {
  return c == '_' || text::is_alphanumeric(c);
}

// Lines split at "\n", each without a final "\r"; a final "\n" adds no empty line.
std::vector<std::string_view> lines_of(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const size_t nl = s.find('\n');
    std::string_view line = s.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    s = nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
  }
  return lines;
}

bool is_template_heading(std::string_view line) {
  line = text::trim(line);
  while (line.starts_with('#')) line.remove_prefix(1);
  while (line.starts_with("**")) line.remove_prefix(2);
  const std::string lower = text::ascii_to_lower(text::trim(line));
  return std::any_of(kHeadingPrefixes.begin(), kHeadingPrefixes.end(), [&](std::string_view prefix) {
    return lower.starts_with(prefix) && lower.size() < prefix.size() + kHeadingSlack;
  });
}

bool looks_like_issue_body(std::string_view body) {
  if (body.size() >= kLongBody || body.find("```") != std::string_view::npos) return true;
  const std::string lower = text::ascii_to_lower(body);
  if (lower.find("traceback") != std::string::npos || lower.find("stack trace") != std::string::npos) {
    return true;
  }
  const auto lines = lines_of(body);
  return std::any_of(lines.begin(), lines.end(), is_template_heading);
}

bool is_chatty_lead(std::string_view title) {
  const auto words = text::split_whitespace(title);
  if (words.empty()) return false;
  const std::string lead = text::ascii_to_lower(trim_by(words.front(), text::is_alphanumeric));
  return std::find(kChattyLeadWords.begin(), kChattyLeadWords.end(), lead) != kChattyLeadWords.end();
}

bool is_code_shaped(std::string_view word) {
  word = trim_by(word, is_word_piece);
  if (word.size() < 3) return false;
  const auto chars = text::to_chars(word);
  if (chars.front() != '_' && !text::is_alphabetic(chars.front())) return false;
  if (word.find_first_of("._") != std::string_view::npos || word.find("::") != std::string_view::npos) {
    return true;
  }
  const bool upper = std::any_of(chars.begin(), chars.end(), text::is_uppercase);
  const bool lower = std::any_of(chars.begin(), chars.end(), text::is_lowercase);
  const bool capitalised =
      text::is_uppercase(chars.front()) && std::all_of(chars.begin() + 1, chars.end(), text::is_lowercase);
  return upper && lower && !capitalised;
}

bool is_subject_word(std::string_view word) {
  if (word.starts_with('#') || word.size() <= 3) return false;
  const auto chars = text::to_chars(word);
  return std::any_of(chars.begin(), chars.end(), text::is_alphabetic);
}

}  // namespace

std::optional<std::string_view> extract_headline(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.empty()) return std::nullopt;
  const std::string_view title = text::trim(lines.front());
  std::string body;
  for (size_t i = 1; i < lines.size(); ++i) body.append(i > 1 ? "\n" : "").append(lines[i]);
  if (!looks_like_issue_body(text::trim(body))) return std::nullopt;
  if (title.ends_with(':') || is_chatty_lead(title)) return std::nullopt;
  if (title.size() < kMinTitle || title.size() > kMaxTitle) return std::nullopt;
  const auto words = text::split_whitespace(title);
  if (words.size() < kFewWords && std::none_of(words.begin(), words.end(), is_code_shaped)) {
    return std::nullopt;
  }
  if (std::none_of(words.begin(), words.end(), is_subject_word)) return std::nullopt;
  return title;
}

std::string_view headline(std::string_view text) {
  const char* switch_value = std::getenv("ZARN_HEADLINE");
  if (switch_value != nullptr && std::string_view(switch_value) == "0") return text;
  return extract_headline(text).value_or(text);
}

std::optional<std::string_view> extract_quoted(std::string_view text) {
  const size_t open = text.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

std::string normalize_question(std::string_view question) {
  std::string lower = text::to_lower(text::trim(question));
  std::string_view rest = lower;
  if (rest.starts_with('q')) {
    size_t digits = 1;
    while (digits < rest.size() && text::is_ascii_digit(rest[digits])) ++digits;
    if (digits > 1 && digits < rest.size() && rest[digits] == ':') rest.remove_prefix(digits + 1);
  }
  std::string out;
  bool in_run = false;
  for (size_t pos = 0; pos < rest.size();) {
    const size_t at = pos;
    const bool alnum = text::is_alphanumeric(text::decode(rest, pos));
    if (alnum && !in_run && !out.empty()) out += ' ';
    if (alnum) out.append(rest.substr(at, pos - at));
    in_run = alnum;
  }
  return out;
}

size_t count_distinct_questions(std::string_view text) {
  auto pieces = text::split(text, '?');
  pieces.pop_back();  // the text after the last "?" asks nothing
  std::set<std::string> questions;
  for (std::string_view piece : pieces) {
    const size_t cut = piece.find_last_of(".!\n");
    if (cut != std::string_view::npos) piece.remove_prefix(cut + 1);
    std::string question = normalize_question(piece);
    if (static_cast<size_t>(std::count(question.begin(), question.end(), ' ')) >= kMinQuestionSpaces) {
      questions.insert(std::move(question));
    }
  }
  return questions.size();
}

}  // namespace zarn::graph::query_engine
