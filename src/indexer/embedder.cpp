#include "indexer/embedder.hpp"

#include <algorithm>
#include <utility>

#include "base/log.hpp"
#include "indexer/parallel_for.hpp"

namespace zarn::indexer::embedder {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::embedder";

// Every document counted into one corpus: each processor counts a share of them, and the shares are summed.
utils::TfidfCorpus count_corpus(const std::vector<std::vector<std::string>>& documents) {
  const size_t shares =
      std::clamp<size_t>(documents.size() / kItemsPerThread, 1, platform::processor_count());
  std::vector<utils::TfidfCorpus> parts(shares);
  parallel_for(
      shares,
      [&](size_t share) {
        for (size_t i = share; i < documents.size(); i += shares) {
          utils::add_document_terms(parts[share], documents[i]);
        }
      },
      kHeavyItems);
  utils::TfidfCorpus corpus = std::move(parts.front());
  for (size_t share = 1; share < shares; ++share) {
    corpus.doc_count += parts[share].doc_count;
    for (const auto& [term, count] : parts[share].df) corpus.df[term] += count;
  }
  return corpus;
}

}  // namespace

utils::TfidfCorpus build_tfidf(const std::vector<SymbolRow>& rows, const VectorSink& sink) {
  std::vector<std::vector<std::string>> documents(rows.size());
  parallel_for(rows.size(), [&](size_t i) { documents[i] = document_terms(rows[i]); });

  const utils::TfidfCorpus corpus = count_corpus(documents);
  log::info(kLogTarget, "TF-IDF corpus: {} documents, {} unique terms", corpus.doc_count, corpus.df.size());

  parallel_for(rows.size(), [&](size_t i) {
    utils::TermMap vector = utils::tfidf_vector(corpus, documents[i]);
    std::vector<std::string>().swap(documents[i]);  // the words are done with: keep the peak low
    sink(i, std::move(vector));
  });
  return corpus;
}

TfidfModel build_tfidf(const std::vector<SymbolRow>& rows) {
  std::vector<utils::TermMap> vectors(rows.size());
  TfidfModel model;
  model.corpus =
      build_tfidf(rows, [&](size_t row, utils::TermMap&& vector) { vectors[row] = std::move(vector); });
  model.vectors.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) model.vectors.insert_or_assign(rows[i].id, std::move(vectors[i]));
  return model;
}

}  // namespace zarn::indexer::embedder
