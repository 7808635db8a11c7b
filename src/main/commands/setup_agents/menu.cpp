#include "main/commands/setup_agents/menu.hpp"

#include <unistd.h>

#include <chrono>
#include <string>

#include "base/error.hpp"
#include "platform/system.hpp"
#include "platform/terminal.hpp"

namespace zarn::main::commands::setup_agents {
namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearLine = "\r\x1b[2K";
// How long the rest of an escape sequence may take to arrive; a lone Esc is a key of its own.
constexpr std::chrono::milliseconds kEscapeWait{50};

constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;

enum class Key : unsigned char { up, down, toggle, confirm, quit, other };

// The rest of a CSI sequence ("ESC [ ... final"): its final byte, or none when it breaks off.
std::optional<unsigned char> sequence_end(platform::RawTerminal& terminal) {
  for (;;) {
    const std::optional<unsigned char> byte = terminal.read_byte(kEscapeWait);
    if (!byte || (*byte >= 0x40 && *byte <= 0x7e)) return byte;
  }
}

Key escape_key(platform::RawTerminal& terminal) {
  const std::optional<unsigned char> next = terminal.read_byte(kEscapeWait);
  if (!next) return Key::quit;
  std::optional<unsigned char> final;
  if (*next == '[') final = sequence_end(terminal);
  if (*next == 'O') final = terminal.read_byte(kEscapeWait);
  if (final == 'A') return Key::up;
  if (final == 'B') return Key::down;
  return Key::other;
}

Key next_key(platform::RawTerminal& terminal) {
  const unsigned char byte = *terminal.read_byte();
  switch (byte) {
    case kEscape:
      return escape_key(terminal);
    case 'k':
      return Key::up;
    case 'j':
      return Key::down;
    case ' ':
      return Key::toggle;
    case '\r':
    case '\n':
      return Key::confirm;
    case 'q':
    case kCtrlC:
    case kCtrlD:
      return Key::quit;
    default:
      return Key::other;
  }
}

class Menu {
public:
  explicit Menu(std::span<const std::string_view> items) : items_(items), ticked_(items.size(), false) {}

  // False once the person confirmed.
  bool apply(Key key) {
    const size_t count = items_.size();
    switch (key) {
      case Key::up:
        cursor_ = (cursor_ + count - 1) % count;
        break;
      case Key::down:
        cursor_ = (cursor_ + 1) % count;
        break;
      case Key::toggle:
        ticked_[cursor_] = !ticked_[cursor_];
        break;
      case Key::confirm:
        return false;
      case Key::quit:
        throw Error("setup-agents cancelled: no agent was configured");
      case Key::other:
        break;
    }
    return true;
  }

  // The whole list; `again` first moves back up over the list drawn before.
  std::string frame(bool again, bool with_cursor) const {
    std::string out;
    if (again) out += "\x1b[" + std::to_string(items_.size()) + "A";
    for (size_t i = 0; i < items_.size(); ++i) {
      out += kClearLine;
      out += with_cursor && i == cursor_ ? "  > " : "    ";
      out += ticked_[i] ? "[x] " : "[ ] ";
      out += items_[i];
      out += '\n';
    }
    return out;
  }

  std::vector<size_t> ticked() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < ticked_.size(); ++i)
      if (ticked_[i]) out.push_back(i);
    return out;
  }

private:
  std::span<const std::string_view> items_;
  std::vector<bool> ticked_;
  size_t cursor_ = 0;
};

}  // namespace

bool menu_terminal_available() {
  return platform::is_terminal(STDIN_FILENO) && platform::is_terminal(STDERR_FILENO);
}

std::vector<size_t> pick_items(std::span<const std::string_view> items) {
  if (items.empty()) return {};
  platform::RawTerminal terminal(STDIN_FILENO, STDERR_FILENO, kShowCursor);
  Menu menu(items);
  terminal.write(std::string(kHideCursor) + menu.frame(false, true));
  while (menu.apply(next_key(terminal))) terminal.write(menu.frame(true, true));
  terminal.write(menu.frame(true, false));
  return menu.ticked();
}

}  // namespace zarn::main::commands::setup_agents
