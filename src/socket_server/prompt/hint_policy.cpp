#include "socket_server/prompt/hint_policy.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>

#include "base/text.hpp"
#include "config/repo_config.hpp"

namespace zarn::socket_server {
namespace {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr uint8_t kDefaultDecayLimit = 3;
constexpr size_t kLongPromptWords = 120;
constexpr uint32_t kLateAnswersBeforeGuard = 2;
constexpr std::string_view kManualCli = "manual-cli";
constexpr std::string_view kDefaultAgent = "claude-code";

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// A whole number 0 to 255 written with digits only; anything else gives the default.
uint8_t parse_decay(std::string_view text) {
  unsigned value = 0;
  const bool digits = !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!digits || ec != std::errc() || end != text.data() + text.size() || value > 255)
    return kDefaultDecayLimit;
  return static_cast<uint8_t>(value);
}

}  // namespace

HintPolicy load_hint_policy(const std::filesystem::path& root) {
  HintPolicy policy;
  try {
    const config::ZarnConfig config = config::load_repo_config(root);
    policy.holdback_pct = std::min(config.holdback_pct, kMaxHoldbackPct);
    policy.decay_limit = config.ambient_decay_after;
    policy.ambient_seed = config.ambient_seed;
  } catch (const std::exception&) {
    // The defaults stand.
  }
  if (auto decay = env("ZARN_AMBIENT_DECAY")) policy.decay_limit = parse_decay(*decay);
  if (auto seed = env("ZARN_AMBIENT_SEED")) {
    if (*seed == "1") policy.ambient_seed = true;
    if (*seed == "0") policy.ambient_seed = false;
  }
  policy.symbol_evidence = env("ZARN_SEED_SYMBOL_EVIDENCE") != std::optional<std::string_view>("0");
  return policy;
}

bool is_held_out(std::string_view prompt, const std::optional<std::string>& session_id, uint8_t pct) {
  uint64_t hash = kFnvOffsetBasis;
  auto feed = [&hash](std::string_view bytes) {
    for (unsigned char byte : bytes) {
      hash ^= byte;
      hash *= kFnvPrime;
    }
  };
  feed(prompt);
  if (session_id) feed(*session_id);
  return hash % 100 < pct;
}

bool exceeds_120_words(uint32_t late_count, std::string_view text) {
  return late_count >= kLateAnswersBeforeGuard && text::split_whitespace(text).size() > kLongPromptWords;
}

std::string normalize_agent_source(std::optional<std::string_view> origin) {
  return std::string(origin == kManualCli ? kManualCli : kDefaultAgent);
}

}  // namespace zarn::socket_server
