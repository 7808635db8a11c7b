#pragma once
// Levelled log events. Any thread may emit; the one process-wide sink, installed once at start-up by the
// command dispatcher, filters by level and target, formats and writes. Until then events are dropped.
//
// A target names the emitting module, `zarn_core_lib::<module path>` (`zarn_core` for the entry), and takes
// part in filtering only. Each module keeps its own as `constexpr std::string_view kLogTarget`.

#include <fmt/core.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::log {

// Most severe first; the numbers are those of filter directives (0 is "off").
enum class Level : uint8_t { error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

struct Field {
  std::string name;
  std::string value;
  bool is_text = true;  // text values are written in double quotes
};

struct Event {
  Level level;
  std::string_view target;
  std::string message;
  std::vector<Field> fields;
};

class Sink {
public:
  virtual ~Sink() = default;
  virtual bool enabled(Level level, std::string_view target) const = 0;
  // Formats the whole line first and writes it in one piece.
  virtual void write(const Event& event) = 0;
};

// Replaces the sink. The dispatcher calls this once; tests use it to capture events.
void install(std::shared_ptr<Sink> sink);
bool enabled(Level level, std::string_view target);
void write(Event event);

template <typename... Args>
void emit(Level level, std::string_view target, std::vector<Field> fields, fmt::format_string<Args...> f,
          Args&&... args) {
  if (!enabled(level, target)) return;
  write(Event{level, target, fmt::format(f, std::forward<Args>(args)...), std::move(fields)});
}

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  emit(Level::error, target, {}, f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  emit(Level::warn, target, {}, f, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  emit(Level::info, target, {}, f, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  emit(Level::debug, target, {}, f, std::forward<Args>(args)...);
}
template <typename... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  emit(Level::trace, target, {}, f, std::forward<Args>(args)...);
}

}  // namespace zarn::log
