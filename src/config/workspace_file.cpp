// The JSON records of `workspace.json`: objects by name, or arrays by position, with their errors.

#include "base/error.hpp"
#include "base/json.hpp"
#include "config/workspace.hpp"

namespace zarn::config {
namespace {

std::string_view kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::number_float:
      return "floating point";
    default:
      return "integer";
  }
}

[[noreturn]] void invalid_type(const Json& value, std::string_view expected) {
  throw Error::format("invalid type: {}, expected {}", kind_of(value), expected);
}

std::string text(const Json& value) {
  if (!value.is_string()) invalid_type(value, "a string");
  return value.get<std::string>();
}

std::vector<std::string> texts(const Json& value) {
  if (value.is_null()) return {};
  if (!value.is_array()) invalid_type(value, "a sequence");
  std::vector<std::string> out;
  for (const Json& element : value) out.push_back(text(element));
  return out;
}

// A record's fields by name, or by position when it is an array of exactly `names.size()` elements.
template <size_t N>
std::array<const Json*, N> fields(const Json& value, std::string_view record,
                                  const std::array<std::string_view, N>& names) {
  std::array<const Json*, N> out{};
  if (value.is_array()) {
    if (value.size() != N)
      throw Error::format("invalid length {}, expected struct {} with {} elements", value.size(), record, N);
    for (size_t i = 0; i < N; ++i) out[i] = &value[i];
    return out;
  }
  if (!value.is_object()) invalid_type(value, fmt::format("struct {}", record));
  for (size_t i = 0; i < N; ++i) {
    if (auto it = value.find(names[i]); it != value.end()) out[i] = &*it;
  }
  return out;
}

const Json& required(const Json* field, std::string_view name) {
  if (field == nullptr) throw Error::format("missing field `{}`", name);
  return *field;
}

bool absent(const Json* field) {
  return field == nullptr || field->is_null();
}

RepoConfig repo_config(const Json& value) {
  auto f = fields<4>(value, "RepoConfig", {"alias", "path", "languages", "role"});
  RepoConfig repo{text(required(f[0], "alias")), text(required(f[1], "path"))};
  if (!absent(f[2])) repo.languages = texts(*f[2]);
  if (!absent(f[3])) repo.role = text(*f[3]);
  return repo;
}

CrossRepoLink cross_repo_link(const Json& value) {
  auto f = fields<3>(value, "CrossRepoLink", {"type", "source", "consumer"});
  return {text(required(f[0], "type")), text(required(f[1], "source")), text(required(f[2], "consumer"))};
}

template <typename T>
std::vector<T> records(const Json& value, T (*read)(const Json&)) {
  if (!value.is_array()) invalid_type(value, "a sequence");
  std::vector<T> out;
  for (const Json& element : value) out.push_back(read(element));
  return out;
}

// The file's records name their members fields, also where one is given twice.
Json parse_json(std::string_view text) {
  constexpr std::string_view kParserWording = "duplicate key ";
  try {
    return json::parse(text);
  } catch (const Error& e) {
    const std::string_view message = e.message();
    if (!message.starts_with(kParserWording)) throw;
    throw Error("duplicate field " + std::string(message.substr(kParserWording.size())));
  }
}

}  // namespace

WorkspaceConfig parse_workspace_config(std::string_view text_in) {
  Json json = parse_json(text_in);
  const Json* workspace_id =
      json.is_object() && json.contains("workspace_id") ? &json["workspace_id"] : nullptr;
  auto f = fields<4>(json, "WorkspaceConfig", {"name", "version", "repos", "cross_repo_links"});
  if (f[0] != nullptr && workspace_id != nullptr) throw Error("duplicate field `name`");
  WorkspaceConfig config;
  config.name = text(required(f[0] != nullptr ? f[0] : workspace_id, "name"));
  if (!absent(f[1])) config.version = text(*f[1]);
  config.repos = records(required(f[2], "repos"), repo_config);
  if (!absent(f[3])) config.cross_repo_links = records(*f[3], cross_repo_link);
  return config;
}

}  // namespace zarn::config
