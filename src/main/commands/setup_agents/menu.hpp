#pragma once
// The multi-select that `setup-agents` shows: a list of items on the terminal, none ticked at first; the
// arrow keys (or j and k) move, space ticks or unticks, enter confirms. Keys come from standard input and the
// list is drawn on standard error, so standard output keeps only what the command reports. The terminal is
// put back as it was on every way out. Main thread.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace zarn::main::commands::setup_agents {

// Whether standard input and standard error are a terminal that the menu can use.
bool menu_terminal_available();

// The positions of the ticked items, in list order. Throws `Error` when there is no terminal, when it
// fails, or when the person quits (Esc, q, Ctrl-C, Ctrl-D).
std::vector<size_t> pick_items(std::span<const std::string_view> items);

}  // namespace zarn::main::commands::setup_agents
