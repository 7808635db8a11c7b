#include "base/json.hpp"

#include <set>
#include <vector>

#include "base/error.hpp"

namespace zarn::json {
namespace {

constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// Watches the parser's events to bound nesting and to find a key given twice in one object.
class Guard {
public:
  explicit Guard(bool reject_duplicates) : reject_duplicates_(reject_duplicates) {}

  bool operator()(int depth, nlohmann::json::parse_event_t event, Json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (depth >= kMaxDepth) throw Error::format("JSON nested deeper than {} levels", kMaxDepth);
        if (event == E::object_start) keys_.emplace_back();
        break;
      case E::object_end:
        keys_.pop_back();
        break;
      case E::key:
        if (reject_duplicates_ && !keys_.back().insert(parsed.get<std::string>()).second)
          throw Error::format("duplicate key `{}`", parsed.get<std::string>());
        break;
      default:
        break;
    }
    return true;
  }

private:
  bool reject_duplicates_;
  std::vector<std::set<std::string>> keys_;
};

template <typename J>
std::string dump(const J& value, int indent) {
  return value.dump(indent, ' ', false, kReplace);
}

}  // namespace

Json parse(std::string_view text, ParseOptions options) {
  Guard guard(options.reject_duplicate_keys);
  try {
    return Json::parse(text.begin(), text.end(), std::ref(guard));
  } catch (const nlohmann::json::exception& e) {
    throw Error(e.what());
  }
}

std::optional<Json> try_parse(std::string_view text, ParseOptions options) {
  try {
    return parse(text, options);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::string compact(const Json& value) {
  return dump(value, -1);
}
std::string compact(const OrderedJson& value) {
  return dump(value, -1);
}
std::string pretty(const Json& value) {
  return dump(value, 2) + "\n";
}
std::string pretty(const OrderedJson& value) {
  return dump(value, 2) + "\n";
}

const Json& required(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) throw Error::format("missing field `{}`", key);
  return *it;
}

std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
  if (!object.is_object()) return std::string(fallback);
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

}  // namespace zarn::json
