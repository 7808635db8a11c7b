#include "main/commands/setup_agents/mcp_entry.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "main/commands/setup_agents/user_file.hpp"
#include "main/json_deep_merge.hpp"

namespace zarn::main::commands::setup_agents {
namespace {

constexpr const char* kServerName = "zarn";

std::string path_text(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

// Finds an integer too large for 64 bits, which the parser keeps only as a rounded float: writing the file
// back would change the user's number.
class WideIntegerFinder : public nlohmann::json_sax<Json> {
public:
  bool found = false;

  bool number_float(number_float_t, const string_t& literal) override {
    found = found || literal.find_first_of(".eE") == string_t::npos;
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

bool has_wide_integer(const std::string& text) {
  WideIntegerFinder finder;
  Json::sax_parse(text, &finder);
  return finder.found;
}

// None when writing the text back as JSON would lose or change some of it.
std::optional<Json> parse_object(const std::string& text) {
  if (text::trim(text).empty()) return Json::object();
  std::optional<Json> value = json::try_parse(text);
  if (!value || !value->is_object() || has_wide_integer(text)) return std::nullopt;
  return value;
}

// JSON as zarn writes agents' files: keys in byte order at every level, two blanks of indent, no final
// newline.
std::string agent_json_text(const Json& value) {
  std::string out = json::pretty(value);
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

// The entry alone, as a file that holds nothing else would be written.
Json mcp_entry(McpShape shape, const fs::path& program, const fs::path& root) {
  const Json command = path_text(program);
  const Json args = Json::array({"mcp", "--workspace", path_text(root)});
  switch (shape) {
    case McpShape::mcp_servers:
      return {{"mcpServers", {{kServerName, {{"command", command}, {"args", args}}}}}};
    case McpShape::vscode_servers:
      return {{"servers", {{kServerName, {{"type", "stdio"}, {"command", command}, {"args", args}}}}}};
    case McpShape::zed_servers:
      return {{"context_servers", {{kServerName, {{"command", {{"path", command}, {"args", args}}}}}}}};
    case McpShape::nested_servers:
      return {{"mcp", {{"servers", {{kServerName, {{"command", command}, {"args", args}}}}}}}};
  }
  fatal("unknown MCP file shape");
}

}  // namespace

Merged merge_mcp_entry(const McpTarget& target, const fs::path& program, const fs::path& root) {
  const std::optional<std::string> text = read_user_file(target.file);
  Json merged = mcp_entry(target.shape, program, root);
  if (text) {
    std::optional<Json> existing = parse_object(*text);
    if (!existing) return Merged::not_an_object;
    merged = json_deep_merge(std::move(*existing), merged);
  }
  if (target.before_write) target.before_write();
  write_user_file(target.file, agent_json_text(merged), target.new_mode);
  return Merged::written;
}

bool lists_mcp_servers(const fs::path& file) {
  try {
    const std::optional<std::string> text = read_user_file(file);
    const std::optional<Json> value = text ? json::try_parse(*text) : std::nullopt;
    if (!value || !value->is_object()) return false;
    const auto servers = value->find("mcpServers");
    return servers != value->end() && servers->is_object() && !servers->empty();
  } catch (const Error&) {
    return false;
  }
}

}  // namespace zarn::main::commands::setup_agents
