#pragma once
// The settings and draws behind the prompt hint's decisions: the measurement holdback, the decay limit, the
// ambient seeding switch and the late-prompt guard. Settings come from the primary repository's
// `.zarn/zarn.toml` and the environment, both read afresh on every call. Pure apart from those reads; any
// thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::socket_server {

inline constexpr uint8_t kMaxHoldbackPct = 50;

struct HintPolicy {
  uint8_t holdback_pct = 10;  // capped at `kMaxHoldbackPct`
  uint8_t decay_limit = 3;    // 0: no limit
  bool ambient_seed = true;
  bool symbol_evidence = true;  // callers text added to seeds of named prompts
};

// From `<root>/.zarn/zarn.toml` (its defaults when it cannot be loaded) and ZARN_AMBIENT_DECAY,
// ZARN_AMBIENT_SEED and ZARN_SEED_SYMBOL_EVIDENCE.
HintPolicy load_hint_policy(const std::filesystem::path& root);

// Whether the prompt falls in the held-out share: FNV-1a 64 over the prompt and the session id, mod 100.
bool is_held_out(std::string_view prompt, const std::optional<std::string>& session_id, uint8_t pct);

// After two or more late answers in a row, prompts of more than 120 words are not computed.
bool exceeds_120_words(uint32_t late_count, std::string_view text);

// "manual-cli" stays, everything else is "claude-code".
std::string normalize_agent_source(std::optional<std::string_view> origin);

}  // namespace zarn::socket_server
