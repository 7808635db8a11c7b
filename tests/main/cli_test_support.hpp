#pragma once
// Parsing command lines in tests: words or a line split at blanks, with an environment of their own.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "main/cli/parse.hpp"

namespace zarn::main::cli::test {

inline std::variant<Cli, Exit> parse_words(std::vector<std::string_view> words,
                                           std::map<std::string, std::string, std::less<>> vars = {}) {
  Environment env = [vars](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  return parse(words, env);
}

inline std::variant<Cli, Exit> parse_line(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::string_view w : text::split(line, ' ')) {
    if (!w.empty()) words.push_back(w);
  }
  return parse_words(words);
}

template <typename T>
T command_of(std::string_view line) {
  auto parsed = parse_line(line);
  if (auto* exit = std::get_if<Exit>(&parsed)) {
    ADD_FAILURE() << line << " did not parse:\n" << exit->err;
    return {};
  }
  const Command& command = std::get<Cli>(parsed).command;
  if (!std::holds_alternative<T>(command)) {
    ADD_FAILURE() << line << " gave another command";
    return {};
  }
  return std::get<T>(command);
}

inline Exit exit_of(std::variant<Cli, Exit> parsed) {
  if (auto* exit = std::get_if<Exit>(&parsed)) return *exit;
  ADD_FAILURE() << "the line parsed";
  return {};
}

}  // namespace zarn::main::cli::test
