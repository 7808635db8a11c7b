#include "memory/capture_targets.hpp"

#include <algorithm>
#include <array>

#include "base/json.hpp"

namespace zarn::memory {
namespace {

enum class Read { member, first_element };

struct TargetRule {
  std::string_view tool;
  std::string_view key;
  Read read;
  bool names_file;  // the target, before any "::", is the file the call concerns
};

constexpr std::array<TargetRule, 6> kTargetRules{{
    {"get_skeleton", "files", Read::first_element, true},
    {"search_memory", "query", Read::member, false},
    {"get_impact_graph", "symbol_fqn", Read::member, true},
    {"save_observation", "linked_symbols", Read::first_element, false},
    {"search_logic_flow", "start", Read::member, true},
    {"get_context_capsule", "query", Read::member, true},
}};

const TargetRule* rule_for(std::string_view tool) {
  for (const TargetRule& rule : kTargetRules) {
    if (rule.tool == tool) return &rule;
  }
  return nullptr;
}

std::optional<std::string> read_target(const TargetRule& rule, const Json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto member = params.find(rule.key);
  if (member == params.end()) return std::nullopt;
  const Json* value = &*member;
  if (rule.read == Read::first_element) {
    if (!value->is_array() || value->empty()) return std::nullopt;
    value = &value->front();
  }
  if (!value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

std::optional<std::string> tool_call_target(std::string_view tool, const Json& params) {
  const TargetRule* rule = rule_for(tool);
  return rule ? read_target(*rule, params) : std::nullopt;
}

std::optional<std::string> tool_call_target_file(std::string_view tool, const Json& params) {
  const TargetRule* rule = rule_for(tool);
  if (rule == nullptr || !rule->names_file) return std::nullopt;
  std::optional<std::string> target = read_target(*rule, params);
  // A file list names whole paths; a symbol names its file before its first "::".
  if (target && rule->read == Read::member) target->resize(std::min(target->size(), target->find("::")));
  return target;
}

std::string symbol_short_name(std::string_view symbol) {
  const size_t scope = symbol.find("::");
  if (scope != std::string_view::npos) symbol.remove_prefix(scope + 2);
  const size_t slash = symbol.rfind('/');
  if (slash != std::string_view::npos) symbol.remove_prefix(slash + 1);
  return std::string(symbol);
}

}  // namespace zarn::memory
