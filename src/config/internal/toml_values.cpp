#include "config/internal/toml_values.hpp"

#include <sstream>

#include "base/error.hpp"
#include "utils/read_file.hpp"

namespace zarn::config::internal {
namespace {

std::string position_text(const toml::source_position& at) {
  return fmt::format("line {}, column {}", at.line, at.column);
}

[[noreturn]] void wrong_kind(const toml::node& node, std::string_view key, std::string_view expected) {
  std::string where = position_of(node);
  throw Error::format("invalid value for key `{}`{}{}: expected {}", key, where.empty() ? "" : " at ", where,
                      expected);
}

}  // namespace

toml::table parse_toml(std::string_view text, const fs::path& source) {
  try {
    return toml::parse(text, std::string_view(source.native()));
  } catch (const toml::parse_error& e) {
    throw Error::format("{}: {}", position_text(e.source().begin), e.description());
  }
}

std::optional<toml::table> read_toml_table(const fs::path& path) {
  try {
    return parse_toml(utils::read_utf8_file(path), path);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string position_of(const toml::node& node) {
  const toml::source_position& at = node.source().begin;
  return at ? position_text(at) : std::string();
}

bool bool_value(const toml::node& node, std::string_view key) {
  if (const auto* value = node.as_boolean()) return value->get();
  wrong_kind(node, key, "a boolean");
}

uint64_t u64_value(const toml::node& node, std::string_view key) {
  const auto* value = node.as_integer();
  if (value == nullptr || value->get() < 0) wrong_kind(node, key, "an integer of 0 or more");
  return static_cast<uint64_t>(value->get());
}

uint8_t u8_value(const toml::node& node, std::string_view key) {
  const auto* value = node.as_integer();
  if (value == nullptr || value->get() < 0 || value->get() > 255)
    wrong_kind(node, key, "an integer from 0 to 255");
  return static_cast<uint8_t>(value->get());
}

std::string text_value(const toml::node& node, std::string_view key, bool date_time_as_text) {
  if (const auto* value = node.as_string()) return value->get();
  if (date_time_as_text && (node.is_date() || node.is_time() || node.is_date_time())) {
    std::ostringstream out;
    node.visit([&out](const auto& v) {
      if constexpr (toml::is_date<decltype(v)> || toml::is_time<decltype(v)> ||
                    toml::is_date_time<decltype(v)>)
        out << v;
    });
    return out.str();
  }
  wrong_kind(node, key, "a string");
}

std::vector<std::string> text_list_value(const toml::node& node, std::string_view key) {
  const auto* array = node.as_array();
  if (array == nullptr) wrong_kind(node, key, "an array of strings");
  std::vector<std::string> out;
  for (const toml::node& element : *array) {
    const auto* value = element.as_string();
    if (value == nullptr) wrong_kind(element, key, "an array of strings");
    out.push_back(value->get());
  }
  return out;
}

}  // namespace zarn::config::internal
