#include "config/internal/llm_fields.hpp"

#include <cstdint>
#include <limits>
#include <variant>

#include "base/error.hpp"
#include "config/internal/toml_values.hpp"

namespace zarn::config::internal {
namespace {

using Member =
    std::variant<bool LlmConfig::*, uint8_t LlmConfig::*, uint64_t LlmConfig::*, std::string LlmConfig::*>;

struct Field {
  std::string_view key;
  Member member;
  bool saved = true;  // the built-in identity is read (and type-checked) but never written
};

constexpr Field kFields[] = {
    {"enabled", &LlmConfig::enabled},
    {"hf_repo", &LlmConfig::hf_repo, false},
    {"hf_file", &LlmConfig::hf_file, false},
    {"display_name", &LlmConfig::display_name, false},
    {"model_path", &LlmConfig::model_path},
    {"max_concurrent", &LlmConfig::max_concurrent},
    {"timeout_ms", &LlmConfig::timeout_ms},
    {"compress_on_save", &LlmConfig::compress_on_save},
    {"compress_on_session_close", &LlmConfig::compress_on_session_close},
    {"smart_preprocess", &LlmConfig::smart_preprocess},
    {"preprocess_timeout_ms", &LlmConfig::preprocess_timeout_ms},
    {"max_internal_tool_calls", &LlmConfig::max_internal_tool_calls},
    {"max_agentic_turns", &LlmConfig::max_agentic_turns},
    {"prefer_gpu", &LlmConfig::prefer_gpu},
    {"flash_attention", &LlmConfig::flash_attention},
    {"onboarding_prompted", &LlmConfig::onboarding_prompted},
    {"model_sha", &LlmConfig::model_sha},
    {"intent_detection_llm", &LlmConfig::intent_detection_llm},
    {"query_expansion_llm", &LlmConfig::query_expansion_llm},
    {"summarization_llm", &LlmConfig::summarization_llm},
    {"reranking_llm", &LlmConfig::reranking_llm},
    {"pattern_detection_llm", &LlmConfig::pattern_detection_llm},
    {"antipattern_llm", &LlmConfig::antipattern_llm},
    {"endpoint", &LlmConfig::endpoint},
    {"endpoint_model", &LlmConfig::endpoint_model},
    {"endpoint_api_key", &LlmConfig::endpoint_api_key},
};

void read_field(LlmConfig& config, const Field& field, const toml::node& node) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(config.*member)>;
        if constexpr (std::is_same_v<T, bool>) config.*member = bool_value(node, field.key);
        if constexpr (std::is_same_v<T, uint8_t>) config.*member = u8_value(node, field.key);
        if constexpr (std::is_same_v<T, uint64_t>) config.*member = u64_value(node, field.key);
        if constexpr (std::is_same_v<T, std::string>) config.*member = text_value(node, field.key);
      },
      field.member);
}

}  // namespace

LlmConfig parse_llm_config(std::string_view text, const std::filesystem::path& source) {
  toml::table document = parse_toml(text, source);
  LlmConfig config;
  const toml::node* llm = document.get("llm");
  if (llm == nullptr) return config;
  const toml::table* table = llm->as_table();
  if (table == nullptr) {
    std::string where = position_of(*llm);
    throw Error::format("invalid value for key `llm`{}{}: expected a table", where.empty() ? "" : " at ",
                        where);
  }
  for (const Field& field : kFields) {
    if (const toml::node* node = table->get(field.key)) read_field(config, field, *node);
  }
  return config;
}

toml::table llm_table(const LlmConfig& config) {
  constexpr auto kMaxInteger = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  toml::table table;
  for (const Field& field : kFields) {
    if (!field.saved) continue;
    std::visit(
        [&](auto member) {
          const auto& value = config.*member;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
            table.insert(field.key, value);
          } else {
            table.insert(field.key, static_cast<int64_t>(std::min<uint64_t>(value, kMaxInteger)));
          }
        },
        field.member);
  }
  return table;
}

}  // namespace zarn::config::internal
