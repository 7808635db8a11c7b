#include "graph/query_engine/scored_node.hpp"

#include <fmt/core.h>

#include <string>

#include "base/error.hpp"
#include "base/json.hpp"

namespace zarn::graph::query_engine {
namespace {

Json optional_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::optional<std::string> read_optional_text(const Json& object, std::string_view key) {
  const Json& value = json::required(object, key);
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

// The float's shortest decimal form read back as a double, so that 0.1f is written as 0.1.
double shortest(float value) {
  return std::stod(fmt::format("{}", value));
}

}  // namespace

db::Node node_from_json(const Json& object) {
  const auto text = [&](std::string_view key) { return json::required(object, key).get<std::string>(); };
  const auto flag = [&](std::string_view key) { return json::required(object, key).get<bool>(); };
  const auto line = [&](std::string_view key) { return json::required(object, key).get<uint32_t>(); };
  return db::Node{.id = text("id"),
                  .type = text("type"),
                  .name = text("name"),
                  .fqn = text("fqn"),
                  .file_path = text("file_path"),
                  .start_line = line("start_line"),
                  .end_line = line("end_line"),
                  .signature = read_optional_text(object, "signature"),
                  .return_type = read_optional_text(object, "return_type"),
                  .docstring = read_optional_text(object, "docstring"),
                  .is_exported = flag("is_exported"),
                  .is_async = flag("is_async"),
                  .is_test = flag("is_test"),
                  .raw_body = read_optional_text(object, "raw_body"),
                  .skeleton_standard = read_optional_text(object, "skeleton_standard"),
                  .skeleton_minimal = read_optional_text(object, "skeleton_minimal"),
                  .language = text("language")};
}

Json to_json(const db::Node& node) {
  return Json{{"id", node.id},
              {"type", node.type},
              {"name", node.name},
              {"fqn", node.fqn},
              {"file_path", node.file_path},
              {"start_line", node.start_line},
              {"end_line", node.end_line},
              {"signature", optional_text(node.signature)},
              {"return_type", optional_text(node.return_type)},
              {"docstring", optional_text(node.docstring)},
              {"is_exported", node.is_exported},
              {"is_async", node.is_async},
              {"is_test", node.is_test},
              {"raw_body", optional_text(node.raw_body)},
              {"skeleton_standard", optional_text(node.skeleton_standard)},
              {"skeleton_minimal", optional_text(node.skeleton_minimal)},
              {"language", node.language}};
}

Json to_json(const ScoredNode& hit) {
  return Json{{"node", to_json(hit.node)},
              {"reason", hit.reason},
              {"dependents", hit.dependents},
              {"dependencies", hit.dependencies},
              {"score", shortest(hit.score)}};
}

}  // namespace zarn::graph::query_engine
