#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/prompts.hpp"
#include "llm/retry.hpp"
#include "prose_compress/rules.hpp"
#include "prose_compress/validate.hpp"

namespace zarn::prose_compress::llm::retry {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::retry";

std::string compress_at(std::string_view text, const std::vector<std::string>& symbols, ProseLevel level) {
  return rules::compress(
      text, CompressOptions{.preserve = symbols, .protect_keyword_lines = false, .level = level});
}

bool passes(std::string_view original, std::string_view compressed, const std::vector<std::string>& symbols) {
  return validate::validate(original, compressed, symbols).valid;
}

}  // namespace

std::string compress_with_retries(LlmBackend& backend, std::string_view text,
                                  const std::vector<std::string>& symbols, const GenerateOptions& options,
                                  AskModel ask) {
  const std::string lite = compress_at(text, symbols, ProseLevel::Lite);
  std::string full = compress_at(lite, symbols, ProseLevel::Full);
  const bool rules_pass = passes(text, full, symbols);
  if (rules_pass && ask == AskModel::WhenRulesFail) return full;

  std::string answer;
  try {
    // The model sees the lightly compressed text, which is shorter to read than the original.
    answer = backend.generate(prompts::fill(prompts::kCompressPrompt, {lite}), options);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "LLM initial call failed, falling back to rule: {}", e.what());
    return full;
  }
  std::string candidate = prompts::strip_code_fences(answer);
  if (!text::trim(candidate).empty() && passes(text, candidate, symbols)) {
    if (!rules_pass || candidate.size() < full.size()) return candidate;
    return full;
  }
  log::warn(kLogTarget, "LLM compression exhausted retries; using rule fallback");
  return full;
}

}  // namespace zarn::prose_compress::llm::retry
