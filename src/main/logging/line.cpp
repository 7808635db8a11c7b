#include "main/logging/line.hpp"

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/text.hpp"

namespace zarn::main::logging {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";

struct LevelLook {
  std::string_view name;
  std::string_view aligned;
  std::string_view colour;
};

LevelLook look(log::Level level) {
  switch (level) {
    case log::Level::error:
      return {"ERROR", "ERROR", "\x1b[31m"};
    case log::Level::warn:
      return {"WARN", " WARN", "\x1b[33m"};
    case log::Level::info:
      return {"INFO", " INFO", "\x1b[32m"};
    case log::Level::debug:
      return {"DEBUG", "DEBUG", "\x1b[34m"};
    case log::Level::trace:
      return {"TRACE", "TRACE", "\x1b[35m"};
  }
  return {"?", "    ?", ""};
}

std::string text_line(const log::Event& event, const std::string& stamp, bool colour) {
  LevelLook lv = look(event.level);
  std::string out = colour ? fmt::format("{}{}{} {}{}{} ", kDim, stamp, kReset, lv.colour, lv.aligned, kReset)
                           : fmt::format("{} {} ", stamp, lv.aligned);
  out += event.message;
  for (const log::Field& field : event.fields) {
    out += fmt::format(" {}=", field.name);
    if (field.is_text) {
      out += text::escaped_quoted(field.value);  // stays on its line
    } else {
      out += field.value;
    }
  }
  out += '\n';
  return out;
}

std::string json_line(const log::Event& event, const std::string& stamp) {
  OrderedJson line = OrderedJson::object();
  line["timestamp"] = stamp;
  line["level"] = look(event.level).name;
  line["message"] = event.message;
  for (const log::Field& field : event.fields) {
    // Numbers and booleans keep their type; anything else is a string.
    auto scalar = field.is_text ? std::nullopt : json::try_parse(field.value);
    auto& slot = line[field.name];
    if (!scalar) {
      slot = field.value;
    } else if (scalar->is_number_unsigned()) {
      slot = scalar->get<uint64_t>();
    } else if (scalar->is_number_integer()) {
      slot = scalar->get<int64_t>();
    } else if (scalar->is_number_float()) {
      slot = scalar->get<double>();
    } else if (scalar->is_boolean()) {
      slot = scalar->get<bool>();
    } else {
      slot = field.value;
    }
  }
  return json::compact(line) + "\n";
}

}  // namespace

std::string format_line(const log::Event& event, time::SystemTime at, LineStyle style) {
  std::string stamp = time::format_utc_micros(at);
  return style.json ? json_line(event, stamp) : text_line(event, stamp, style.colour);
}

}  // namespace zarn::main::logging
