#pragma once
// The TF-IDF model of one repository's symbols: a bag of terms per symbol, the document frequency of every
// term, and a unit-length term vector per symbol, which the ranked search compares with a question's. Pure
// computation over rows the caller read; the term statistics store the result. Any thread; the work is
// spread over the processors.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/tfidf.hpp"

namespace zarn::indexer::embedder {

// The columns of a node that its document is made of.
struct SymbolRow {
  std::string id;
  std::string name;
  std::optional<std::string> signature;
  std::optional<std::string> docstring;
  std::optional<std::string> file_path;
  std::optional<std::string> raw_body;
};

struct TfidfModel {
  utils::TfidfCorpus corpus;
  std::unordered_map<std::string, utils::TermMap> vectors;  // by node id; empty for a document without terms
};

// Only this much of a body is read, cut back to a character boundary.
inline constexpr size_t kBodyPrefixBytes = 2000;

// Words that say nothing about what code does; dropped from every part of a document but the name.
bool is_code_keyword(std::string_view term);

// The name's words three times, then the words of signature, docstring, path and three of every four words
// of the body prefix, then twice each called identifier of the prefix (lower-cased, stop words left out);
// keywords dropped after the name.
std::vector<std::string> document_terms(const SymbolRow& row);

// Receives each row's vector from a worker thread, rows in no order; one call a row.
using VectorSink = std::function<void(size_t row, utils::TermMap&& vector)>;

// The corpus of all rows, each row's vector handed to `sink`: for callers that keep only part of a vector.
utils::TfidfCorpus build_tfidf(const std::vector<SymbolRow>& rows, const VectorSink& sink);
// The whole model; a later row with the same id replaces an earlier one.
TfidfModel build_tfidf(const std::vector<SymbolRow>& rows);

}  // namespace zarn::indexer::embedder
