#include "main/hooks/shell_words.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::main::hooks {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string base_name(std::string_view word) {
  auto slash = word.rfind('/');
  return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

}  // namespace

std::vector<std::string> split_shell_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  auto end_word = [&] {
    if (in_word && !word.empty()) words.push_back(std::move(word));
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (c == '\\' && i + 1 < command.size()) {
      char next = command[++i];
      if (next == '|') word += '\\';
      word += next;
      in_word = true;
    } else if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '|') {
      end_word();
      words.emplace_back("|");
    } else if (is_blank(c)) {
      end_word();
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  return words;
}

bool is_plain_command_text(std::string_view command) {
  return command.find_first_of(">`\n") == std::string_view::npos &&
         command.find("$(") == std::string_view::npos;
}

std::optional<std::vector<CommandSegment>> split_command_segments(std::string_view command) {
  if (command.find('`') != std::string_view::npos || command.find("$(") != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<CommandSegment> segments;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quote != 0) {
      if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '\\' && i + 1 < command.size()) {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c == '<' || c == '>') return std::nullopt;
    std::string_view op;
    if ((c == '&' || c == '|') && i + 1 < command.size() && command[i + 1] == c) {
      op = command.substr(i, 2);
    } else if (c == '&' || c == '|') {
      return std::nullopt;
    } else if (c == ';') {
      op = command.substr(i, 1);
    } else {
      continue;
    }
    segments.push_back({std::string(command.substr(start, i - start)), std::string(op)});
    i += op.size() - 1;
    start = i + 1;
  }
  if (quote != 0) return std::nullopt;
  segments.push_back({std::string(command.substr(start)), ""});
  return segments;
}

std::optional<std::string> whole_file_read_target(std::string_view segment) {
  std::string_view trimmed = text::trim(segment);
  for (std::string_view bad : {"|", ">", "<", "&&", "||", ";", "`", "$("}) {
    if (trimmed.find(bad) != std::string_view::npos) return std::nullopt;
  }
  auto words = split_shell_words(trimmed);
  if (words.empty()) return std::nullopt;
  static constexpr std::array<std::string_view, 5> kReaders = {"cat", "bat", "less", "more", "view"};
  std::string program = base_name(words.front());
  if (std::find(kReaders.begin(), kReaders.end(), program) == kReaders.end()) return std::nullopt;
  static constexpr std::array<std::string_view, 6> kFlags = {"-n", "-b", "-p", "-P", "--number", "--plain"};
  std::optional<std::string> file;
  for (size_t i = 1; i < words.size(); ++i) {
    if (std::find(kFlags.begin(), kFlags.end(), words[i]) != kFlags.end()) continue;
    if (file) return std::nullopt;
    file = words[i];
  }
  return file;
}

std::optional<std::string> bash_write_targets(std::string_view command) {
  // A redirection target first, in text order, wherever it stands.
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c != '>') continue;
    size_t j = i + 1;
    if (j < command.size() && command[j] == '>') ++j;
    if (j < command.size() && command[j] == '&') continue;  // 2>&1 and the like duplicate, not write
    auto rest = split_shell_words(command.substr(j));
    if (!rest.empty() && rest.front() != "|") return rest.front();
  }
  auto words = split_shell_words(command);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string program = base_name(words[i]);
    bool in_place_sed = false;
    if (program == "sed") {
      for (size_t j = i + 1; j < words.size() && words[j] != "|"; ++j) {
        if (words[j] == "-i" || words[j].starts_with("-i") || words[j] == "--in-place" ||
            words[j].starts_with("--in-place=")) {
          in_place_sed = true;
        }
      }
    }
    if (!in_place_sed && program != "patch" && program != "tee") continue;
    // sed's file follows its script, so it is the last operand; patch and tee write their first one.
    std::optional<std::string> target;
    for (size_t j = i + 1; j < words.size() && words[j] != "|"; ++j) {
      if (words[j] == "<") {
        ++j;
        continue;
      }
      if (words[j].starts_with("-")) continue;
      target = words[j];
      if (!in_place_sed) break;
    }
    if (target) return target;
  }
  return std::nullopt;
}

}  // namespace zarn::main::hooks
