#include "mcp_stdio/rpc.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/line_reader.hpp"

namespace zarn::mcp_stdio {
namespace {

[[noreturn]] void mistyped(std::string_view key, const Json& value, std::string_view expected) {
  throw Error::format("invalid type for `{}`: {}, expected {}", key, value.type_name(), expected);
}

std::string required_text(const Json& object, std::string_view key) {
  const Json& value = json::required(object, key);
  if (!value.is_string()) mistyped(key, value, "a string");
  return value.get<std::string>();
}

// One lock for every response line of the process, so that lines never interleave.
std::mutex& output_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

JsonRpcRequest JsonRpcRequest::deserialize(std::string_view line) {
  Json value = json::parse(line);
  if (!value.is_object())
    throw Error::format("invalid type: {}, expected a request object", value.type_name());
  JsonRpcRequest request{.jsonrpc = required_text(value, "jsonrpc"),
                         .method = required_text(value, "method")};
  if (auto id = value.find("id"); id != value.end() && !id->is_null()) request.id = std::move(*id);
  if (auto params = value.find("params"); params != value.end()) request.params = std::move(*params);
  return request;
}

std::string response_line(const JsonRpcResponse& response) {
  OrderedJson line = {{"jsonrpc", "2.0"}, {"id", response.id}};
  if (response.result) line["result"] = *response.result;
  if (response.error) line["error"] = {{"code", response.error->code}, {"message", response.error->message}};
  return json::compact(line);
}

void write_response(int fd, const JsonRpcResponse& response) {
  if (!response.result && !response.error && response.id.is_null()) return;
  const std::string line = response_line(response);
  std::lock_guard lock(output_lock());
  try {
    platform::write_line(fd, line);
  } catch (const Error&) {
    // A client that closed its end still gets the rest of its input handled.
  }
}

Json tool_call_result(std::string_view tool, const ToolOutcome& outcome) {
  if (const Json* value = std::get_if<Json>(&outcome)) {
    return {{"content", {{{"type", "text"}, {"text", tool_result_text(tool, *value)}}}}};
  }
  return {{"content", {{{"type", "text"}, {"text", std::get<Error>(outcome).message()}}}}, {"isError", true}};
}

std::string tool_result_text(std::string_view tool, const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (tool == "get_skeleton") {
    if (std::optional<std::string> text = format_skeleton_result(value)) return *std::move(text);
  }
  return json::compact(value);
}

std::optional<std::string> format_skeleton_result(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  if (value.empty()) return "*No skeleton data — files may not be indexed yet. Run `index_status` to check.*";
  // Files in the order they first occur; each file's skeletons in list order.
  std::vector<std::pair<std::string, std::vector<std::string>>> files;
  for (const Json& entry : value) {
    if (!entry.is_object()) return std::nullopt;
    auto path = entry.find("file_path");
    auto skeleton = entry.find("skeleton");
    if (path == entry.end() || !path->is_string() || skeleton == entry.end() || !skeleton->is_string())
      return std::nullopt;
    auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == *path; });
    if (file == files.end()) file = files.insert(files.end(), {path->get<std::string>(), {}});
    file->second.push_back(skeleton->get<std::string>());
  }
  std::string text =
      fmt::format("# File Skeletons\n> {} file(s), {} symbol(s)\n\n", files.size(), value.size());
  for (const auto& [path, skeletons] : files) {
    text += fmt::format("## `{}` — {} symbol(s)\n\n```\n{}\n```\n\n", path, skeletons.size(),
                        fmt::join(skeletons, "\n\n"));
  }
  return text;
}

}  // namespace zarn::mcp_stdio
