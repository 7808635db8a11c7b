#pragma once
// Whether a prompt seed is confident enough to show, and which pivots of its capsule it shows. A seed that
// would mislead is worse than none, so most of this decides when to stay silent: the top score must clear a
// bar, and a pivot qualifies only when its score and an exact-name claim hold up, or when the prompt's
// keywords meet its path, its reason or the names of its file. A prompt that names nothing the index knows
// (chat, thanks, general questions) is seeded only when the lead file's names hold a good share of its words.
// Pure functions of their arguments apart from the environment switches ZARN_SEED_BAR, ZARN_SEED_GATE and
// ZARN_SEED_CHARS; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::socket_server {

inline constexpr double kStrongPivotScore = 20.0;
inline constexpr size_t kMaxSeedEntries = 6;
inline constexpr size_t kNamesTextFiles = 10;

// What the prompt's keywords say about the capsule's files.
struct SeedEvidence {
  std::vector<std::string> keywords;               // stems whose matching names gather in one file
  std::map<std::string, int64_t> keyword_files;    // that file -> its count of matching names
  std::map<std::string, std::string> names_texts;  // file -> its symbol names, lower-cased, blank-separated
  std::vector<std::string> stems;                  // all of the prompt's keyword stems
  // The prompt names no symbol or file of the index, so only the lead file's names can show that it is about
  // the code at all.
  bool unnamed = false;
};

// A pivot's "relevance_score" as a number; 0 when missing.
double pivot_score(const Json& pivot);
// The first pivot's score; 0 without pivots.
double top_score(const Json& capsule);
// The pivots after a retry, or `current` itself when the retry found nothing better. A retry's suggested
// names are matched exactly by construction, so its pivots that claim an exact match of a name the prompt
// does not write prove nothing: only its other pivots that outscore the current top go first, then the
// current pivots, then the rest of the retry's. A retry never displaces pivots that score higher.
Json merge_retry_pivots(const Json& current, const Json& retry, std::string_view prompt);

// The minimum top score: ZARN_SEED_BAR when it is a number (lowered by 40%, to at least 1, after a retry),
// else none for a prompt that is not its own headline, else 12 after a retry and 20 without.
std::optional<double> seed_bar(bool own_headline, bool retried);

// The number before " dependents" in a pivot's reason; 0 when there is none.
uint32_t dependents_sort_key(std::string_view why);

// The pivots to show, lead file first, at most `kMaxSeedEntries`; empty when none qualifies.
std::vector<Json> choose_seed_entries(const Json& pivots, std::string_view prompt,
                                      const SeedEvidence& evidence);

// The orientation text for the chosen entries, within the character budget (ZARN_SEED_CHARS, else 9000).
std::string render_seed(const std::vector<Json>& entries);

}  // namespace zarn::socket_server
