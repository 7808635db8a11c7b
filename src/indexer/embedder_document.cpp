// The document of one symbol: which of its words count, and how often.
#include <algorithm>
#include <array>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/regex.hpp"
#include "base/text.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "indexer/embedder.hpp"
#include "utils/stop_words.hpp"

namespace zarn::indexer::embedder {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::embedder";

constexpr size_t kNameRepeats = 3;
constexpr size_t kCallRepeats = 2;
constexpr size_t kBodyWordStride = 4;  // of every four body words the first is dropped

// Sorted, for the binary search.
constexpr std::array<std::string_view, 69> kCodeKeywords = {
    "abstract", "async",      "await",   "base",    "bool",      "boolean",   "byte",     "catch",
    "char",     "class",      "const",   "decimal", "def",       "default",   "double",   "enum",
    "export",   "extends",    "false",   "final",   "finally",   "float",     "func",     "function",
    "get",      "implements", "import",  "init",    "int",       "interface", "internal", "let",
    "long",     "namespace",  "new",     "nil",     "none",      "null",      "object",   "out",
    "override", "package",    "params",  "private", "protected", "public",    "readonly", "ref",
    "return",   "sealed",     "self",    "set",     "short",     "signed",    "static",   "string",
    "struct",   "super",      "this",    "throw",   "throws",    "true",      "unsigned", "using",
    "value",    "var",        "virtual", "void",    "yield"};
static_assert(std::is_sorted(kCodeKeywords.begin(), kCodeKeywords.end()));

void append(std::vector<std::string>& out, std::vector<std::string>&& words) {
  out.insert(out.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
}

// Identifiers written before "(", twice each: what a body calls says much about what it does.
void append_called_identifiers(std::vector<std::string>& out, std::string_view body) {
  static const Regex kCall(R"(\b([a-zA-Z_]\w{2,})\s*\()");
  try {
    for (const Regex::Match& match : kCall.find_all(body)) {
      std::string called = text::to_lower(match.groups[0]->in(body));
      if (utils::is_stop_word(called)) continue;
      out.insert(out.end(), kCallRepeats, called);
    }
  } catch (const Error& e) {
    // A body past the pattern engine's limits still counts through its words.
    log::debug(kLogTarget, "Called identifiers skipped: {}", e.message());
  }
}

}  // namespace

bool is_code_keyword(std::string_view term) {
  return std::binary_search(kCodeKeywords.begin(), kCodeKeywords.end(), term);
}

std::vector<std::string> document_terms(const SymbolRow& row) {
  std::vector<std::string> terms;
  const std::vector<std::string> name = db::tokenize(row.name);
  for (size_t i = 0; i < kNameRepeats; ++i) terms.insert(terms.end(), name.begin(), name.end());

  std::vector<std::string> other;
  for (const auto* part : {&row.signature, &row.docstring, &row.file_path}) {
    if (*part) append(other, db::tokenize(**part));
  }
  if (row.raw_body) {
    const std::string_view prefix = text::truncate_bytes(*row.raw_body, kBodyPrefixBytes);
    std::vector<std::string> words = db::tokenize(prefix);
    for (size_t i = 0; i < words.size(); ++i) {
      if (i % kBodyWordStride != 0) other.push_back(std::move(words[i]));
    }
    append_called_identifiers(other, prefix);
  }
  std::erase_if(other, [](const std::string& term) { return is_code_keyword(term); });
  append(terms, std::move(other));
  return terms;
}

}  // namespace zarn::indexer::embedder
