#include "socket_server/prompt/classify.hpp"

#include <algorithm>
#include <array>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/like.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";

constexpr size_t kMinWords = 8;
constexpr size_t kMaxCandidates = 12;
constexpr size_t kMinPlainBytes = 5;
constexpr size_t kMinDottedBytes = 5;
constexpr size_t kMinStemBytes = 4;

// Common words of task texts that would match half the files of a repository by base name.
constexpr std::array<std::string_view, 83> kStopWords{
    "about",   "above",   "adding",  "after",    "again",    "agent",     "always",   "another",
    "around",  "before",  "being",   "below",    "between",  "build",     "change",   "changes",
    "check",   "class",   "closes",  "codebase", "could",    "create",    "delete",   "different",
    "error",   "every",   "field",   "files",    "first",    "following", "function", "implement",
    "instead", "issue",   "keeping", "least",    "level",    "lines",     "logic",    "makes",
    "method",  "modify",  "module",  "needs",    "never",    "number",    "object",   "other",
    "please",  "print",   "problem", "project",  "refactor", "remove",    "rename",   "repository",
    "return",  "returns", "right",   "should",   "single",   "small",     "start",    "string",
    "summary", "support", "their",   "there",    "these",    "thing",     "those",    "three",
    "through", "update",  "value",   "values",   "where",    "which",     "while",    "within",
    "without", "would",   "write",
};
static_assert(std::ranges::is_sorted(kStopWords));

bool is_prompt_word_char(char32_t c) {
  return c == '_' || c == '.' || c == '/' || text::is_alphanumeric(c);
}

std::vector<std::string_view> prompt_words(std::string_view prompt) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  size_t pos = 0;
  while (pos < prompt.size()) {
    const size_t here = pos;
    if (is_prompt_word_char(text::decode(prompt, pos))) {
      if (start == std::string_view::npos) start = here;
    } else if (start != std::string_view::npos) {
      words.push_back(prompt.substr(start, here - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) words.push_back(prompt.substr(start));
  return words;
}

struct WordShape {
  bool path_like = false;
  bool underscore = false;
  bool camel = false;
  bool plain = false;

  bool symbol_like() const { return underscore || camel; }
  bool candidate() const { return path_like || symbol_like() || plain; }
};

bool is_lower(char32_t c) {
  return (c >= 'a' && c <= 'z') || text::is_lowercase(c);
}
bool is_upper(char32_t c) {
  return (c >= 'A' && c <= 'Z') || text::is_uppercase(c);
}

WordShape shape_of(std::string_view word) {
  const std::vector<char32_t> chars = text::to_chars(word);
  WordShape shape;
  shape.path_like = word.find('/') != std::string_view::npos ||
                    (word.find('.') != std::string_view::npos && word.size() >= kMinDottedBytes);
  shape.underscore = word.find('_') != std::string_view::npos;
  shape.camel =
      !chars.empty() && is_lower(chars.front()) && std::any_of(chars.begin() + 1, chars.end(), is_upper);
  shape.plain =
      word.size() >= kMinPlainBytes &&
      std::all_of(chars.begin(), chars.end(), [](char32_t c) { return text::is_alphanumeric(c); }) &&
      !std::ranges::binary_search(kStopWords, text::ascii_to_lower(word));
  return shape;
}

std::string stem_of(std::string_view word) {
  auto trim = [](std::string_view s, char c) {
    while (!s.empty() && s.front() == c) s.remove_prefix(1);
    while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return s;
  };
  return text::ascii_to_lower(trim(trim(word, '.'), '/'));
}

// Whether the statement finds a row; a failing query finds none.
template <typename... Args>
bool probe(const db::GraphDb& db, std::string_view sql, const Args&... args) {
  try {
    auto lease = db.connection();
    return lease->prepare(sql).bind_all(args...).step();
  } catch (const std::exception&) {
    return false;
  }
}

enum class Hit { none, symbol, file };

Hit probe_word(const db::GraphDb& db, std::string_view word, const std::string& stem,
               const WordShape& shape) {
  if (shape.symbol_like() && probe(db, "SELECT 1 FROM nodes WHERE name = ? LIMIT 1", word))
    return Hit::symbol;
  const bool found =
      shape.path_like || shape.symbol_like()
          ? probe(db, "SELECT 1 FROM file_cache WHERE LOWER(file_path) LIKE ? ESCAPE '\\' LIMIT 1",
                  db::like_contains(stem))
          : probe(db,
                  "SELECT 1 FROM file_cache WHERE LOWER(file_path) LIKE '%/' || ?1 || '.%' ESCAPE '\\' OR "
                  "LOWER(file_path) LIKE ?1 || '.%' ESCAPE '\\' LIMIT 1",
                  db::like_escaped(stem));
  return found ? Hit::file : Hit::none;
}

// False only when the primary index is readable and holds no symbol.
bool primary_has_nodes(const db::GraphDb& db) {
  try {
    auto lease = db.connection();
    return lease->prepare("SELECT 1 FROM nodes LIMIT 1").step();
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "prompt classification: index unreadable ({}); continuing", e.what());
    return true;
  }
}

}  // namespace

bool names_identifier(const prompt_class::Named& named) {
  // File stems come lower-cased, so a stem of letters and digits alone was a plain word of the prompt.
  return std::ranges::any_of(named.names, [](std::string_view name) {
    return !std::ranges::all_of(name,
                                [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
  });
}

PromptClass classify_prompt(std::string_view prompt, std::span<const ServedRepo> repos) {
  const std::vector<std::string_view> words = prompt_words(prompt);
  if (words.size() < kMinWords || repos.empty()) return prompt_class::Skip{};
  if (!primary_has_nodes(*repos.front().db)) return prompt_class::Skip{};

  std::vector<std::string> symbols;
  std::vector<std::string> files;
  size_t candidates = 0;
  for (std::string_view word : words) {
    if (candidates == kMaxCandidates) break;
    const WordShape shape = shape_of(word);
    if (!shape.candidate()) continue;
    ++candidates;
    std::string stem = stem_of(word);
    if (stem.size() < kMinStemBytes) continue;
    for (const ServedRepo& repo : repos) {
      const Hit hit = probe_word(*repo.db, word, stem, shape);
      if (hit == Hit::symbol) symbols.emplace_back(word);
      if (hit == Hit::file) files.push_back(std::move(stem));
      if (hit != Hit::none) break;
    }
  }
  if (symbols.empty() && files.empty()) return prompt_class::NoMatch{};
  symbols.insert(symbols.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  return prompt_class::Named{std::move(symbols)};
}

}  // namespace zarn::socket_server
