#pragma once
// A terminal in raw mode, for a prompt that reacts to single keys: no line editing, no echo, and the keys
// that would stop the process (Ctrl-C, Ctrl-Z) arrive as bytes. The settings and the text that undoes the
// prompt's look (a hidden cursor) are put back on every way out: the destructor, so an exception too, and the
// signals that end a process, whose handler restores them before the signal takes its usual course.
// One object at a time in a process, used by the thread that made it.

#include <termios.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace zarn::platform {

class RawTerminal {
public:
  // Keys come from `input` and the prompt is drawn on `output`; both must be terminals, else this throws.
  // `restore_text` is written to `output` when the settings are put back; it must outlive the object.
  RawTerminal(int input, int output, std::string_view restore_text);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // The next byte typed; none when `wait` passes first (none: wait for ever). Throws when the terminal is
  // gone or cannot be read.
  std::optional<unsigned char> read_byte(std::optional<std::chrono::milliseconds> wait = std::nullopt);
  void write(std::string_view text);

private:
  int input_;
  int output_;
};

}  // namespace zarn::platform
