// The YAML reader: libyaml's events folded into a JSON tree.

#include "base/yaml.hpp"

#include <yaml.h>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"

namespace zarn::yaml {
namespace {

class Parser {
public:
  explicit Parser(std::string_view text) {
    if (yaml_parser_initialize(&parser_) == 0) throw Error("Cannot start the YAML reader");
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next event; its owner frees it.
  yaml_event_t next() {
    yaml_event_t event;
    if (yaml_parser_parse(&parser_, &event) == 0) {
      throw Error::format("YAML error at line {}, column {}: {}", parser_.problem_mark.line + 1,
                          parser_.problem_mark.column + 1,
                          parser_.problem != nullptr ? parser_.problem : "malformed document");
    }
    return event;
  }

private:
  yaml_parser_t parser_;
};

class Event {
public:
  explicit Event(Parser& parser) : event_(parser.next()) {}
  ~Event() { yaml_event_delete(&event_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  yaml_event_type_t type() const { return event_.type; }
  const yaml_event_t* operator->() const { return &event_; }

private:
  yaml_event_t event_;
};

std::string text_of(const yaml_char_t* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Json> integer(std::string_view text) {
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  if (text.starts_with("0x") || text.starts_with("0o")) {
    if (auto value = number<uint64_t>(text.substr(2), text[1] == 'x' ? 16 : 8)) return Json(*value);
    return std::nullopt;
  }
  if (negative) {
    if (auto value = number<int64_t>(text)) return Json(*value);
  } else if (auto value = number<uint64_t>(digits)) {
    return Json(*value);
  }
  return std::nullopt;
}

bool is_float_text(std::string_view text) {
  // [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t whole = digits();
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (whole == 0 && fraction == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// A plain scalar by the core schema.
Json plain_scalar(const std::string& text) {
  static constexpr std::string_view kNulls[] = {"", "~", "null", "Null", "NULL"};
  static constexpr std::string_view kTrues[] = {"true", "True", "TRUE"};
  static constexpr std::string_view kFalses[] = {"false", "False", "FALSE"};
  for (std::string_view word : kNulls) {
    if (text == word) return nullptr;
  }
  for (std::string_view word : kTrues) {
    if (text == word) return true;
  }
  for (std::string_view word : kFalses) {
    if (text == word) return false;
  }
  if (auto value = integer(text)) return *value;
  if (is_float_text(text)) return std::strtod(text.c_str(), nullptr);
  std::string_view rest = text;
  bool negative = rest.starts_with('-');
  if (negative || rest.starts_with('+')) rest.remove_prefix(1);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (text == ".nan" || text == ".NaN" || text == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  return text;
}

size_t value_count(const Json& value) {
  size_t count = 1;
  if (value.is_structured()) {
    for (const Json& child : value) count += value_count(child);
  }
  return count;
}

class Builder {
public:
  explicit Builder(Parser& parser) : parser_(parser) {}

  // The value that starts with `event`, and every event up to its end.
  Json value(const Event& event, int depth) {
    if (depth > json::kMaxDepth) throw Error("YAML nesting too deep");
    switch (event.type()) {
      case YAML_ALIAS_EVENT:
        return alias(text_of(event->data.alias.anchor));
      case YAML_SCALAR_EVENT: {
        const auto& scalar = event->data.scalar;
        std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
        Json out = scalar.style == YAML_PLAIN_SCALAR_STYLE && scalar.plain_implicit != 0 ? plain_scalar(text)
                                                                                         : Json(text);
        return anchored(scalar.anchor, std::move(out));
      }
      case YAML_SEQUENCE_START_EVENT: {
        Json out = Json::array();
        for (;;) {
          Event item(parser_);
          if (item.type() == YAML_SEQUENCE_END_EVENT) break;
          out.push_back(value(item, depth + 1));
        }
        return anchored(event->data.sequence_start.anchor, std::move(out));
      }
      case YAML_MAPPING_START_EVENT: {
        Json out = Json::object();
        for (;;) {
          Event key_event(parser_);
          if (key_event.type() == YAML_MAPPING_END_EVENT) break;
          Json key = value(key_event, depth + 1);
          if (key.is_structured()) throw Error("YAML key is not a scalar");
          std::string name = key.is_string() ? key.get<std::string>() : key.is_null() ? "null" : key.dump();
          Event value_event(parser_);
          Json member = value(value_event, depth + 1);
          if (out.contains(name)) throw Error::format("duplicate YAML key `{}`", name);
          out[name] = std::move(member);
        }
        return anchored(event->data.mapping_start.anchor, std::move(out));
      }
      default:
        throw Error("unexpected YAML event");
    }
  }

private:
  Json anchored(const yaml_char_t* anchor, Json value) {
    if (anchor != nullptr) anchors_[text_of(anchor)] = value;
    return value;
  }

  Json alias(const std::string& name) {
    auto it = anchors_.find(name);
    if (it == anchors_.end()) throw Error::format("unknown YAML alias `{}`", name);
    aliased_ += value_count(it->second);
    if (aliased_ > kMaxAliasedValues) throw Error("YAML aliases expand too far");
    return it->second;
  }

  Parser& parser_;
  std::map<std::string, Json> anchors_;
  size_t aliased_ = 0;
};

}  // namespace

Json parse(std::string_view text) {
  Parser parser(text);
  Builder builder(parser);
  Json out = nullptr;
  bool seen_document = false;
  for (;;) {
    Event event(parser);
    switch (event.type()) {
      case YAML_STREAM_END_EVENT:
        return out;
      case YAML_DOCUMENT_START_EVENT:
        if (seen_document) throw Error("more than one YAML document");
        seen_document = true;
        break;
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_END_EVENT:
        break;
      default:
        out = builder.value(event, 0);
    }
  }
}

}  // namespace zarn::yaml
