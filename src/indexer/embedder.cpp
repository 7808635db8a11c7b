#include "indexer/embedder.hpp"

#include <utility>

#include "base/log.hpp"
#include "indexer/parallel_for.hpp"

namespace zarn::indexer::embedder {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::embedder";

}  // namespace

utils::TfidfCorpus build_tfidf(const std::vector<SymbolRow>& rows, const VectorSink& sink) {
  std::vector<std::vector<std::string>> documents(rows.size());
  parallel_for(rows.size(), [&](size_t i) { documents[i] = document_terms(rows[i]); });

  utils::TfidfCorpus corpus;
  for (const std::vector<std::string>& document : documents) utils::add_document_terms(corpus, document);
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
