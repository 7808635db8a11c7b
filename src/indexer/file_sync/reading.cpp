#include "indexer/file_sync/reading.hpp"

#include <fmt/core.h>

#include "base/hash.hpp"
#include "base/log.hpp"
#include "config/repo_config.hpp"
#include "db/graph_db/file_words.hpp"
#include "db/graph_db/search_text.hpp"
#include "indexer/file_hash.hpp"
#include "indexer/path_filter.hpp"
#include "indexer/sync_file.hpp"
#include "indexer/walk.hpp"
#include "parser/language.hpp"
#include "parser/node_secrets.hpp"
#include "parser/parse.hpp"
#include "parser/relative_path.hpp"
#include "parser/skeleton.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr uint64_t kKibibyte = 1024;
using Outcome = FileReading::Outcome;

// The tests that hold for a path whether or not its file exists; a deleted file they refuse keeps its rows.
bool passes_path_rules(const IncrementalIndexer& indexer, const fs::path& path) {
  if (!parser::detect_language(path.native())) {
    log::debug(kLogTarget, "Skipping unsupported file: {}", path.string());
    return false;
  }
  if (!utils::starts_with_components(path, indexer.root())) {
    log::debug(kLogTarget, "index skip (outside the workspace root, single-file sync): {}", path.string());
    return false;
  }
  return is_indexable(indexer.rules(), path, " (single-file sync)");
}

// The checkout nested below the root that holds the path, for the message of its skip.
std::optional<fs::path> nested_checkout_of(const fs::path& root, const fs::path& path) {
  for (fs::path folder = path.parent_path();
       utils::starts_with_components(folder, root) && !utils::same_components(folder, root);
       folder = folder.parent_path()) {
    if (utils::has_git_dir(folder, 1)) return folder;
  }
  return std::nullopt;
}

// The walk's own verdict and the name and size tests, for a file that exists.
bool passes_file_tests(const IncrementalIndexer& indexer, const fs::path& path, const std::string& relative,
                       const ReadRules& rules) {
  if (rules.walked) return true;
  if (!is_walkable_file(indexer.root(), path)) {
    if (std::optional<fs::path> nested = nested_checkout_of(indexer.root(), path)) {
      log::debug(kLogTarget, "index skip (inside nested git checkout {}, single-file sync): {}",
                 nested->string(), path.string());
    } else {
      log::debug(kLogTarget, "index skip (not in the workspace walk, single-file sync): {}", relative);
    }
    return false;
  }
  if (is_minified_asset(relative)) {
    log::debug(kLogTarget, "index skip (minified asset, single-file sync): {}", relative);
    return false;
  }
  if (std::optional<std::string> reason = oversize_reason(path, rules.max_file_size_kb)) {
    log::debug(kLogTarget, "index skip ({}, single-file sync): {}", *reason, relative);
    return false;
  }
  return true;
}

// The read stops at the cap, so that a file that grew past it since the walk or the size test costs no
// more than the cap.
void read_and_parse(const IncrementalIndexer& indexer, FileReading& reading, const ReadRules& rules,
                    const StoredHashLookup& stored_hash) {
  std::string bytes;
  try {
    bytes = with_context(fmt::format("Cannot read {}", reading.path.string()), [&] {
      std::optional<std::string> read =
          platform::read_regular_file(reading.path, rules.max_file_size_kb * kKibibyte);
      if (!read) throw Error("No such file or directory");
      return std::move(*read);
    });
  } catch (Error& e) {
    reading.outcome = Outcome::failed;
    reading.error = std::move(e).context(fmt::format("Cannot hash file {}", reading.path.string()));
    return;
  }
  reading.hash = hash::blake3_hex(bytes);
  if (stored_hash(reading.relative_path) == reading.hash) {
    log::debug(kLogTarget, "File unchanged (hash match): {}", reading.relative_path);
    reading.outcome = Outcome::unchanged;
    return;
  }
  log::debug(kLogTarget, "Syncing file: {}", reading.relative_path);
  reading.words = db::file_words(parser::mask_file_secrets(bytes, reading.relative_path));
  try {
    parser::ParseResult parsed = parser::parse_source(bytes, reading.path, indexer.root());
    // Masked here, before anything is rendered from them: every text below is stored and shown as masked.
    parser::mask_node_secrets(parsed.nodes);
    parsed.nodes = skeleton_lines(std::move(parsed.nodes));
    reading.search_texts.reserve(parsed.nodes.size());
    for (const db::Node& n : parsed.nodes)
      reading.search_texts.push_back(db::compute_search_text(n.name, n.signature, n.docstring));
    reading.parsed = std::move(parsed);
    reading.outcome = Outcome::parsed;
  } catch (Error& e) {
    reading.outcome = Outcome::unparsable;
    reading.error = std::move(e);
  }
}

}  // namespace

ReadRules read_rules(const fs::path& root, bool walked) {
  ReadRules rules{.max_file_size_kb = kDefaultMaxFileSizeKb, .walked = walked};
  try {
    rules.max_file_size_kb = config::load_repo_config(root).file_size_cap_kb();
  } catch (const Error&) {
  }
  return rules;
}

std::vector<db::Node> skeleton_lines(std::vector<db::Node> nodes) {
  for (db::Node& node : nodes) {
    node.skeleton_standard = parser::skeleton::render_skeleton(node, parser::skeleton::DetailLevel::Standard);
    node.skeleton_minimal = parser::skeleton::render_skeleton(node, parser::skeleton::DetailLevel::Minimal);
  }
  return nodes;
}

FileReading read_for_sync(const IncrementalIndexer& indexer, const fs::path& path, const ReadRules& rules,
                          const StoredHashLookup& stored_hash) {
  FileReading reading{.path = path, .started = time::SteadyClock::now()};
  try {
    if (!passes_path_rules(indexer, path)) return reading;
    reading.relative_path = parser::relative_path(path, indexer.root());
    const bool exists = platform::file_info(path).has_value();
    if (exists && !passes_file_tests(indexer, path, reading.relative_path, rules)) return reading;
    if (!exists) {
      reading.outcome = Outcome::missing;
      return reading;
    }
    read_and_parse(indexer, reading, rules, stored_hash);
  } catch (Error& e) {  // the stored hash could not be read
    reading.outcome = Outcome::failed;
    reading.error = std::move(e);
  } catch (const std::exception& e) {
    reading.outcome = Outcome::failed;
    reading.error = Error(e.what());
  }
  return reading;
}

}  // namespace zarn::indexer::incremental
