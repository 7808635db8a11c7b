#include "memory/compression.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "base/json.hpp"
#include "base/log.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "memory/term_maps.hpp"
#include "utils/tfidf.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::compression";

struct SessionContents {
  size_t observations = 0;
  std::map<std::string, size_t, std::less<>> types;  // by name, so that the summary is reproducible
  std::vector<std::string> files;                    // distinct short names, first seen first
  std::vector<std::string> words;
};

// "src/a.ts::Widget" gives "Widget", "src/util/io.ts" gives "io.ts".
std::string_view short_name(std::string_view path) {
  if (const size_t scope = path.find("::"); scope != std::string_view::npos) path.remove_prefix(scope + 2);
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}

SessionContents read_contents(const db::GraphDb& db, std::string_view session_id) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT type, content, COALESCE(file_paths, '[]') FROM observations WHERE session_id = ? "
      "ORDER BY created_at ASC, id ASC");
  statement.bind(1, session_id);
  SessionContents contents;
  std::set<std::string, std::less<>> seen;
  while (statement.step()) {
    ++contents.observations;
    ++contents.types[statement.text(0)];
    for (std::string& word : db::tokenize(statement.text_view(1))) contents.words.push_back(std::move(word));
    const std::optional<Json> paths = json::try_parse(statement.text_view(2));
    if (!paths || !paths->is_array()) continue;
    for (const Json& path : *paths) {
      if (!path.is_string()) continue;
      const std::string name(short_name(path.get_ref<const std::string&>()));
      if (seen.insert(name).second) contents.files.push_back(name);
    }
  }
  return contents;
}

// The most frequent words, weighed against a corpus of this one document; equal weights by word.
std::vector<std::string> key_terms(const std::vector<std::string>& words) {
  utils::TfidfCorpus corpus;
  utils::add_document_terms(corpus, words);
  const utils::TermMap weights = utils::tfidf_vector(corpus, words);
  std::vector<std::pair<std::string, float>> ranked(weights.begin(), weights.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> terms;
  for (size_t i = 0; i < ranked.size() && i < kSummaryTerms; ++i) terms.push_back(ranked[i].first);
  return terms;
}

std::string summarize(const SessionContents& contents) {
  std::vector<std::string> types;
  for (const auto& [type, count] : contents.types) types.push_back(fmt::format("{}:{}", type, count));
  const std::vector<std::string> files(
      contents.files.begin(),
      contents.files.begin() + static_cast<ptrdiff_t>(std::min(kSummaryFiles, contents.files.size())));
  return fmt::format("Session: {} observations ({}) | Files: {} | Key terms: {}", contents.observations,
                     fmt::join(types, ", "), fmt::join(files, ", "),
                     fmt::join(key_terms(contents.words), ", "));
}

}  // namespace

std::string compress_session(const db::GraphDb& db, std::string_view session_id) {
  consolidate_auto_observations(db, session_id);
  const SessionContents contents = read_contents(db, session_id);
  auto lease = db.connection();
  if (contents.observations == 0) {
    lease->prepare("UPDATE sessions SET status = 'compressed' WHERE id = ?").bind_all(session_id).run();
    return "";
  }
  const std::string summary = summarize(contents);
  lease->prepare("UPDATE sessions SET status = 'compressed', summary = ?, summary_embedding = ? WHERE id = ?")
      .bind_all(summary, text_embedding(summary), session_id)
      .run();
  const int64_t pruned =
      lease->prepare("DELETE FROM observations WHERE session_id = ? AND type = 'tool_call'")
          .bind_all(session_id)
          .run();
  log::info(kLogTarget,
            "Compressed session {}: {} → summary ({} tool_call observations pruned, {} preserved)",
            session_id, contents.observations, pruned, static_cast<int64_t>(contents.observations) - pruned);
  return summary;
}

}  // namespace zarn::memory
