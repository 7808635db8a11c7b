// Which shell commands the shell hook wraps in `cap`: those made only of programs whose output can flood
// the agent's context, whose output is not already bounded, and whose meaning survives the wrapper.

#include <fmt/core.h>

#include <algorithm>

#include "base/text.hpp"
#include "main/hooks/bash_cap.hpp"
#include "main/hooks/shell_words.hpp"
#include "utils/words.hpp"

namespace zarn::main::hooks {
namespace {

enum class Rule : uint8_t {
  Always,
  ShellState,  // changes the shell itself; its effect would end with the wrapper's subshell
  DropOne,     // a prefix that runs the rest: the rest decides
  DropTwo,     // the same with one argument (`timeout 30 ...`)
};

struct CapRow {
  std::string_view program;
  Rule rule;
};

constexpr CapRow kCapTable[] = {
    {"rg", Rule::Always},        {"ag", Rule::Always},         {"ls", Rule::Always},
    {"fd", Rule::Always},        {"od", Rule::Always},         {"nl", Rule::Always},
    {"cat", Rule::Always},       {"ack", Rule::Always},        {"git", Rule::Always},
    {"awk", Rule::Always},       {"sed", Rule::Always},        {"dir", Rule::Always},
    {"grep", Rule::Always},      {"find", Rule::Always},       {"tree", Rule::Always},
    {"diff", Rule::Always},      {"egrep", Rule::Always},      {"fgrep", Rule::Always},
    {"strings", Rule::Always},   {".", Rule::ShellState},      {"set", Rule::ShellState},
    {"unset", Rule::ShellState}, {"export", Rule::ShellState}, {"source", Rule::ShellState},
    {"cd", Rule::ShellState},    {"env", Rule::DropOne},       {"nice", Rule::DropOne},
    {"sudo", Rule::DropOne},     {"timeout", Rule::DropTwo},
};

// Already bounded by the agent itself.
constexpr std::string_view kBoundedMarks[] = {"| head", "|head", "| tail", "|tail",
                                              "| wc",   "|wc",   "| jq",   "--max-count"};

std::string_view base_name(std::string_view word) {
  const size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// Pieces between occurrences of `separator`, quotes ignored; empty pieces kept.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  pieces.push_back(text);
  return pieces;
}

// The text after its first white-space character; none when it has none.
std::optional<std::string_view> after_first_space(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    if (text::is_whitespace(text::decode(text, at))) return text.substr(at);
  }
  return std::nullopt;
}

bool stage_is_cappable(std::string_view stage) {
  while (true) {
    const std::vector<std::string> words = split_shell_words(stage);
    if (words.empty()) return false;
    const std::string_view program = base_name(words.front());
    const auto row = std::find_if(std::begin(kCapTable), std::end(kCapTable),
                                  [&](const CapRow& r) { return r.program == program; });
    if (row == std::end(kCapTable) || row->rule == Rule::ShellState) return false;
    if (row->rule == Rule::Always) return true;
    std::optional<std::string_view> rest = after_first_space(stage);
    if (rest && row->rule == Rule::DropTwo) rest = after_first_space(*rest);
    if (!rest) return false;
    const std::string_view next = text::trim(*rest);
    if (next == stage) return false;
    stage = next;
  }
}

// The output is bounded already: by a pipe into head, tail, wc or jq, a match limit, or a line range.
bool already_bounded(std::string_view command) {
  for (std::string_view mark : kBoundedMarks) {
    if (command.find(mark) != std::string_view::npos) return true;
  }
  const std::vector<std::string> words = split_shell_words(command);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const std::string_view program = base_name(word);
    if (program == "head" || program == "tail") return true;
    if ((word == "-m" || word == "-n") && i + 1 < words.size() && is_all_digits(words[i + 1])) return true;
    if (word.size() > 2 && word.starts_with("-m") && is_all_digits(word.substr(2))) return true;
  }
  if (command.find("sed") != std::string_view::npos) {
    for (size_t i = 0; i + 2 < command.size(); ++i) {
      if (text::is_ascii_digit(command[i]) && command[i + 1] == ',' && text::is_ascii_digit(command[i + 2]))
        return true;
    }
  }
  return false;
}

bool is_operator_char(char c) {
  return c == ';' || c == '&' || c == '|';
}

// Whether the command means the same between "{ " and " ; }": it holds no background "&" (the group would
// wait for, and cap, what was meant to run apart), no comment (it would swallow the closing brace), does
// not end in an operator (a final ";" or "&" would make two), and leaves no quote or escape open.
bool reads_the_same_in_a_group(std::string_view command) {
  char quote = 0;
  char last = 0;  // the last character outside quotes and white space
  bool word_start = true;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote != 0) {
      if (c == '\\' && quote == '"') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    const bool blank = c == ' ' || c == '\t';
    if (c == '\\') {
      if (++i == command.size()) return false;
      last = 'x';
    } else if (c == '\'' || c == '"') {
      quote = c;
      last = c;
    } else if (c == '#' && word_start) {
      return false;
    } else if (c == '&' && !(i + 1 < command.size() && command[i + 1] == '&')) {
      return false;
    } else if (c == '&') {
      ++i;
      last = '&';
    } else if (!blank) {
      last = c;
    }
    word_start = blank || is_operator_char(c) || c == '(';
  }
  return quote == 0 && !is_operator_char(last);
}

// Whether a stage of the command feeds another through "|" (and not "||").
bool has_inner_pipe(std::string_view command) {
  for (std::string_view piece : split_at(command, "||")) {
    if (piece.find('|') != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool is_all_digits(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return text::is_ascii_digit(c); });
}

bool pipeline_has_uncappable_stage(const std::vector<std::string_view>& stages) {
  return std::any_of(stages.begin(), stages.end(), [](std::string_view stage) {
    stage = text::trim(stage);
    return !stage.empty() && !stage_is_cappable(stage);
  });
}

bool pieces_have_uncappable_stage(const std::vector<std::string_view>& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
    return pipeline_has_uncappable_stage(split_at(piece, "|"));
  });
}

std::optional<std::string> capped_command(std::string_view command, std::string_view executable,
                                          uint64_t tokens) {
  const std::string_view trimmed = text::trim(command);
  if (trimmed.empty() || already_bounded(trimmed)) return std::nullopt;
  for (std::string_view and_part : split_at(command, "&&")) {
    for (std::string_view or_part : split_at(and_part, "||")) {
      if (pieces_have_uncappable_stage(split_at(or_part, ";"))) return std::nullopt;
    }
  }
  if (!is_plain_command_text(command) || !reads_the_same_in_a_group(trimmed)) return std::nullopt;
  // The wrapper's pipefail passes the command's status through `cap`; a pipeline of the command's own
  // keeps the status of its last stage, as it has without the wrapper.
  const std::string_view own_pipes = has_inner_pipe(command) ? "set +o pipefail; " : "";
  return fmt::format("( set -o pipefail; {{ {}{} ; }} | {} cap --tokens {} )", own_pipes, command,
                     utils::shell_quote(executable), tokens);
}

}  // namespace zarn::main::hooks
