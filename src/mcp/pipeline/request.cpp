#include "mcp/pipeline/request.hpp"

#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::pipeline {
namespace {

std::string_view type_name(const Json& value) {
  if (value.is_number_float()) return "a floating-point number";
  if (value.is_number_unsigned()) return "an unsigned integer";
  if (value.is_number_integer()) return "an integer";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return "null";
}

[[noreturn]] void mistyped(std::string_view key, const Json& value, std::string_view expected) {
  throw Error::format("invalid type: {}, expected {} for field `{}`", type_name(value), expected, key);
}

// The member under `key` unless it is absent or null.
const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string read_text(std::string_view key, const Json& value) {
  if (!value.is_string()) mistyped(key, value, "a string");
  return value.get<std::string>();
}

std::optional<std::string> optional_text(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  return read_text(key, *value);
}

std::optional<bool> optional_flag(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) mistyped(key, *value, "a boolean");
  return value->get<bool>();
}

std::optional<std::vector<std::string>> optional_texts(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_array()) mistyped(key, *value, "a sequence of strings");
  std::vector<std::string> texts;
  for (const Json& element : *value) texts.push_back(read_text(key, element));
  return texts;
}

std::vector<ExplicitStep> read_steps(const Json& value) {
  if (!value.is_array()) mistyped("steps", value, "a sequence of steps");
  std::vector<ExplicitStep> steps;
  for (const Json& element : value) {
    if (!element.is_object()) mistyped("steps", element, "a step object");
    ExplicitStep step{read_text("tool", json::required(element, "tool")), nullptr};
    if (const Json* params = member(element, "params")) step.params = std::make_shared<const Json>(*params);
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

PipelineRequest PipelineRequest::deserialize(const Json& value) {
  if (!value.is_object()) mistyped("params", value, "a pipeline request object");
  PipelineRequest request;
  request.task = std::string(utils::searched_part(read_text("task", json::required(value, "task"))));
  if (auto preset = optional_text(value, "preset")) request.preset = std::move(*preset);
  if (const Json* steps = member(value, "steps")) request.steps = read_steps(*steps);
  if (const Json* max_tokens = member(value, "max_tokens")) {
    if (!max_tokens->is_number_integer() || max_tokens->get<int64_t>() < 0)
      mistyped("max_tokens", *max_tokens, "an unsigned integer");
    request.max_tokens = max_tokens->get<uint64_t>();
  }
  request.include_tests = optional_flag(value, "include_tests");
  request.include_file_content = optional_flag(value, "include_file_content");
  request.eager = optional_flag(value, "eager").value_or(false);
  request.repos = optional_texts(value, "repos");
  request.observation = optional_text(value, "observation");
  request.prose_compression = optional_text(value, "prose_compression");
  request.session_id = optional_text(value, "session_id");
  request.output_mode = optional_text(value, "output_mode");
  return request;
}

}  // namespace zarn::mcp::pipeline
