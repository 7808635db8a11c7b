#pragma once
// JSON reading and writing with the rules every record of zarn follows: nesting is limited, records reject
// duplicate keys, integers stay apart from floats, and writing never fails on bad UTF-8 (it is replaced).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::json {

inline constexpr int kMaxDepth = 128;

struct ParseOptions {
  bool reject_duplicate_keys = true;
};

// Throws `Error` with the parser's message on malformed text, too deep a nesting or a duplicate key.
Json parse(std::string_view text, ParseOptions options = {});
// Empty when the text is not one valid JSON value.
std::optional<Json> try_parse(std::string_view text, ParseOptions options = {});

// One line, no spaces.
std::string compact(const Json& value);
std::string compact(const OrderedJson& value);
// Indented by two blanks, ending with a line feed.
std::string pretty(const Json& value);
std::string pretty(const OrderedJson& value);

// Record field access with the errors records report: a missing required key names the key.
const Json& required(const Json& object, std::string_view key);
// The member `key` of `object` when it is a text; `fallback` when `object` is no object, lacks the member
// or holds another kind of value there.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback = {});

}  // namespace zarn::json
