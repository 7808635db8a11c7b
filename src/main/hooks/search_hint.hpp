#pragma once
// `zarn search-hint`: after the agent ran a text search in the shell, names the indexed symbols of the
// searched words that lie in the searched folders but in files the search did not show, code before
// documents, once per session and word list. It reads the
// index itself and never talks to the daemon; every failure is silent. The command's main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// What the shell searches of a command ask for.
struct SearchWords {
  std::vector<std::string> terms;  // as `search_terms` gives them
  std::vector<std::string> paths;  // the operands after each pattern: the folders and files searched
};
SearchWords search_words(const std::vector<std::string>& words);

// The searched words of a shell command split into words: the identifier-like tokens of the pattern of each
// `rg`, `ag`, `fd`, `ack`, `grep`, `egrep` or `fgrep` in it, stop words and file-name searches left out, each
// once, at most 3.
std::vector<std::string> search_terms(const std::vector<std::string>& words);

// The message for the payload of a finished shell call in the repository at `root`; the session's marker
// is written before the index is asked. None when there is nothing to say.
std::optional<std::string> search_hint_message(const Json& payload, const fs::path& root);

// Reads the payload from standard input and prints the answer, or nothing. Always 0.
int search_hint();

}  // namespace zarn::main::hooks
